#!/bin/sh
# The desktop entry and the AppStream metainfo, as software centres check them:
# no error, no warning, nothing pedantic.
#   validate_desktop.sh <desktop file> <metainfo file>
set -u
for tool in desktop-file-validate appstreamcli; do
  command -v $tool >/dev/null 2>&1 || { echo "$tool is not installed"; exit 77; }
done
out=$(desktop-file-validate "$1" 2>&1)
[ -z "$out" ] || { echo "desktop-file-validate: $out"; exit 1; }
echo "desktop-file-validate: no remarks"
# AppStream 1.0 has nothing to say. Before 1.0 (Debian 12 has 0.16) it does not
# know <developer> yet, the element that replaced <developer_name>: that one
# remark is expected of it, and only of it.
all=$(appstreamcli validate --no-net --pedantic --no-color "$2" 2>&1) || { echo "appstreamcli: $all"; exit 1; }
version=$(appstreamcli --version | sed -n 's/.*version: *//p' | head -n 1)
expected='^$' but=""
case $version in 0.*) expected='^I: [^ ]+ unknown-tag developer$' but=" but that one" ;; esac
out=$(echo "$all" | grep -E '^[EWIP]:' | grep -v -E "$expected")
[ -z "$out" ] || { echo "appstreamcli $version: $out"; exit 1; }
echo "appstreamcli $version validate --pedantic: no remarks$but"
