#!/bin/bash
# The sanitizer build's leak check still catches the program's own leaks: a
# program that leaks 48 bytes in an event handler of a real window (in Xvfb,
# with the X11 platform, as the smoke tests run the game) must fail, and the
# report must be of that leak alone, whatever the suppressions hide of the
# libraries below it.
#   lsan_reports_ours.sh <program>
# Exit code 77: Xvfb is not installed.
set -u
program=$1
command -v Xvfb >/dev/null 2>&1 || { echo "Xvfb is not installed"; exit 77; }
dir=$(mktemp -d)
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; rm -rf "$dir"; }
trap cleanup EXIT
# shellcheck source=xdesktop.sh
. "$(dirname "$0")/xdesktop.sh"
start_x
QT_QPA_PLATFORM=xcb timeout 60 "$program" 2>"$dir/err"
rc=$?
failures=0
check() {  # what, grep pattern
  if grep -q -E "$2" "$dir/err"; then echo "ok: $1"; else echo "FAIL: $1"; failures=$((failures + 1)); fi
}
[ $rc -ne 0 ] && [ $rc -ne 124 ] && echo "ok: the leak fails the program (exit code $rc)" || { echo "FAIL: exit code 0"; failures=$((failures + 1)); }
check "the leak is reported" '^Direct leak of 48 byte\(s\) in 1 object\(s\)'
check "where it was made" 'lsan_reports_ours\.cpp'
check "and nothing else" '^SUMMARY: AddressSanitizer: 48 byte\(s\) leaked in 1 allocation\(s\)\.$'
[ $failures -eq 0 ] || cat "$dir/err"
[ $failures -eq 0 ]
