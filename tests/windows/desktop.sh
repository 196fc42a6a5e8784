#!/bin/bash
# Runs a Windows program under Wine on a desktop of its own: Xvfb, openbox and a
# tint2 panel at the bottom, so that the work area is smaller than the screen.
#   desktop.sh <xtool> <program.exe> [arguments...]
# With MEMORYGAME_FRESH_PREFIX set, in a Wine prefix of its own, made for this
# run and removed after it (Wine keeps what it knows of the fonts there).
set -u
xtool=$1
shift
for tool in Xvfb openbox tint2; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed"; exit 77; }
done
dir=$(mktemp -d)
# shellcheck source=../xdesktop.sh
. "$(dirname "$0")/../xdesktop.sh"
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; rm -rf "$dir"; }
trap cleanup EXIT
[ -n "${MEMORYGAME_FRESH_PREFIX:-}" ] && export WINEPREFIX=$dir/prefix
start_x bottom
"$(dirname "$0")/wine.sh" "$@"
