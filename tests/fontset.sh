#!/bin/sh
# Runs a command on a machine that has only one set of fonts: a fontconfig
# file of its own, with one folder of links to the set's font files (the
# program and Wine read FONTCONFIG_FILE alike), and a home of its own, so that
# no configuration of the user's is read.
#   fontset.sh <set> <command> [arguments...]
# Sets:
#   dejavu, liberation, urw (URW's base 35), roboto (Roboto and Roboto Slab)
#   faces      a script (Z003), a dingbat (D050000L), a symbol (Standard
#              Symbols PS), a display face (Leckerli One) and a sans of which
#              only the slanted style is there (DejaVu Sans Oblique), beside
#              one plain face, Liberation Sans
#   unlisted   faces that no table names: P052, URW Gothic and DejaVu Serif
#              Condensed
#   unclassified  faces that no table names and of which Wine tells a
#              Windows program nothing of their kind: P052 and URW Gothic
#   bitmap     no scalable font: one bitmap font, made here, of boxes
#   empty      no font at all
#   machine    every font of this machine
# Exit code 77: the set is not installed here.
set -u
set_name=$1
shift
command -v fc-list >/dev/null 2>&1 || { echo "fc-list is not installed"; exit 77; }
# Whole family names (each one needed) or patterns of them; files by name.
families='' files='' needed=''
case $set_name in
dejavu) families='DejaVu.*' ;;
liberation) families='Liberation.*' ;;
urw) families='C059|D050000L|Nimbus.*|P052|Standard Symbols PS|URW.*|Z003' ;;
roboto) families='Roboto.*' ;;
faces) needed='Z003|D050000L|Standard Symbols PS|Leckerli One|Liberation Sans' files='DejaVuSans-Oblique\.ttf' ;;
unlisted) needed='P052|URW Gothic' files='DejaVuSerifCondensed[-A-Za-z]*\.ttf' ;;
unclassified) needed='P052|URW Gothic' ;;
bitmap | empty) ;;
machine) families='.*' ;;
*) echo "unknown font set $set_name"; exit 2 ;;
esac
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/fonts" "$dir/cache" "$dir/config"
# The machine's own font files whose family (or file name) belongs to the set.
env -u FONTCONFIG_FILE fc-list -f '%{family[0]}\t%{file}\n' | sort -u >"$dir/all"
{
  [ -n "$families$needed" ] && grep -E "^(${families}${families:+${needed:+|}}${needed})	" "$dir/all"
  [ -n "$files" ] && grep -E "/${files}\$" "$dir/all"
} | cut -f2 | sort -u | while read -r file; do
  ln -s "$file" "$dir/fonts/$(printf '%s' "$file" | tr '/' '_')"
done
missing=$(printf '%s\n' "$needed" | tr '|' '\n' | while read -r family; do
  [ -z "$family" ] || cut -f1 "$dir/all" | grep -qxF "$family" || printf ' %s,' "$family"
done)
[ -z "$missing" ] || { echo "the font set $set_name needs${missing%,}, not installed here"; exit 77; }
accept=''
case $set_name in
bitmap)
  # Every printable ASCII character a box of 8 by 13 pixels; shown even where
  # the system's rules hide bitmap fonts, as some machines do not.
  {
    printf 'STARTFONT 2.1\nFONT -misc-fixture-medium-r-normal--13-120-75-75-c-80-iso10646-1\nSIZE 12 75 75\n'
    printf 'FONTBOUNDINGBOX 8 13 0 -2\nSTARTPROPERTIES 6\nFAMILY_NAME "Fixture Bitmap"\nFONT_ASCENT 11\n'
    printf 'FONT_DESCENT 2\nCHARSET_REGISTRY "ISO10646"\nCHARSET_ENCODING "1"\nDEFAULT_CHAR 32\nENDPROPERTIES\nCHARS 95\n'
    c=32
    while [ $c -le 126 ]; do
      printf 'STARTCHAR c%d\nENCODING %d\nSWIDTH 640 0\nDWIDTH 8 0\nBBX 8 13 0 -2\nBITMAP\n' $c $c
      if [ $c -eq 32 ]; then rows='00 00 00 00 00 00 00 00 00 00 00 00 00'
      else rows='00 00 7E 42 42 42 42 42 42 42 7E 00 00'; fi
      printf '%s\n' $rows
      printf 'ENDCHAR\n'
      c=$((c + 1))
    done
    printf 'ENDFONT\n'
  } >"$dir/fonts/fixture.bdf"
  accept='<selectfont><acceptfont><pattern><patelt name="scalable"><bool>false</bool></patelt></pattern></acceptfont></selectfont>'
  ;;
empty) ;;
*) [ -n "$(ls "$dir/fonts")" ] || { echo "no fonts of the set $set_name are installed"; exit 77; } ;;
esac
cat >"$dir/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>$dir/fonts</dir>
  <cachedir>$dir/cache</cachedir>
  <include ignore_missing="yes">/etc/fonts/conf.d</include>
  $accept
</fontconfig>
CONF
echo "font set $set_name: $(ls "$dir/fonts" | wc -l) files"
# The rules' user file (50-user.conf) reads the home's configuration: here, none.
HOME=$dir XDG_CONFIG_HOME=$dir/config XDG_CACHE_HOME=$dir/cache FONTCONFIG_FILE=$dir/fonts.conf "$@"
