#!/bin/bash
# Runs a test program on an X server of its own (Xvfb, no window manager), as
# xdesktop.sh makes one: DESKTOP_SIZE and DESKTOP_MONITORS set its screen.
#   xrun.sh <xtool> <program> [arguments...]
# Exit code 77: Xvfb is not installed.
set -u
xtool=$1
shift
command -v Xvfb >/dev/null 2>&1 || { echo "Xvfb is not installed"; exit 77; }
dir=$(mktemp -d)
# shellcheck source=xdesktop.sh
. "$(dirname "$0")/xdesktop.sh"
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; rm -rf "$dir"; }
trap cleanup EXIT
start_x
QT_QPA_PLATFORM=xcb "$@"
