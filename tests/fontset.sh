#!/bin/sh
# Runs a command on a machine that has only one set of fonts: a fontconfig
# file of its own, with one folder of links to the set's font files (the
# program and Wine read FONTCONFIG_FILE alike).
#   fontset.sh <set> <command> [arguments...]
# Sets: dejavu, liberation, urw (URW's base 35), roboto (Roboto and Roboto
# Slab), machine (every font of this machine). Exit code 77: the set is not
# installed here.
set -u
set_name=$1
shift
command -v fc-list >/dev/null 2>&1 || { echo "fc-list is not installed"; exit 77; }
case $set_name in
dejavu) pattern='^DejaVu' ;;
liberation) pattern='^Liberation' ;;
urw) pattern='^(C059|D050000L|Nimbus|P052|Standard Symbols PS|URW|Z003)' ;;
roboto) pattern='^Roboto' ;;
machine) pattern='.' ;;
*) echo "unknown font set $set_name"; exit 2 ;;
esac
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/fonts" "$dir/cache"
# The machine's own font files whose family belongs to the set.
env -u FONTCONFIG_FILE fc-list -f '%{family[0]}\t%{file}\n' | grep -E "$pattern" | cut -f2 | sort -u | while read -r file; do
  ln -s "$file" "$dir/fonts/$(printf '%s' "$file" | tr '/' '_')"
done
[ -n "$(ls "$dir/fonts")" ] || { echo "no fonts of the set $set_name are installed"; exit 77; }
cat >"$dir/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>$dir/fonts</dir>
  <cachedir>$dir/cache</cachedir>
  <include ignore_missing="yes">/etc/fonts/conf.d</include>
</fontconfig>
CONF
echo "font set $set_name: $(ls "$dir/fonts" | wc -l) files"
FONTCONFIG_FILE=$dir/fonts.conf "$@"
