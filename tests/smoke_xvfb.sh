#!/bin/sh
# Starts the game in a real X server, checks that its window "Form1" covers the
# work area, and covers it again when the work area changes, that it sleeps
# while idle (no timer running: no wake-ups at all),
# closes it as a window manager would, and expects exit code 0. The game is
# given Qt options that it must ignore: it takes no command line.
#   smoke_xvfb.sh <game> <xwindow helper> [window manager]
set -u
game=$1
helper=$2
wm=${3:-}
command -v Xvfb >/dev/null 2>&1 || { echo "Xvfb is not installed"; exit 77; }
dir=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null; rm -rf "$dir"' EXIT
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
i=0
while [ ! -s "$dir/display" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
[ -s "$dir/display" ] || { echo "Xvfb did not start"; cat "$dir/xvfb.log"; exit 1; }
DISPLAY=:$(cat "$dir/display")
export DISPLAY
unset WAYLAND_DISPLAY
if [ -n "$wm" ]; then
  command -v "$wm" >/dev/null 2>&1 || { echo "$wm is not installed"; exit 77; }
  "$wm" >"$dir/wm.log" 2>&1 &
  wmpid=$!
  trap 'kill "$wmpid" 2>/dev/null; kill "$xvfb" 2>/dev/null; rm -rf "$dir"' EXIT
  sleep 1
fi
QT_QPA_PLATFORM=xcb "$game" -platform offscreen -qwindowgeometry 100x100+10+10 -qwindowtitle Other &
pid=$!
"$helper" Form1 30
placed=$?
# Idle: count the context switches of all the game's threads over 3 seconds.
switches() { cat /proc/"$pid"/task/*/status 2>/dev/null | awk '/ctxt_switches/ { n += $2 } END { print n + 0 }'; }
sleep 1
before=$(switches)
sleep 3
wakeups=$(( $(switches) - before ))
echo "idle: $wakeups wake-ups in 3 s"
# The work area shrinks (a panel appears, as a desktop announces it): the window follows.
if [ -z "$wm" ] && [ $placed -eq 0 ] && command -v xprop >/dev/null 2>&1; then
  xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "0, 30, 1024, 700"
  "$helper" Form1 10 || placed=1
fi
"$helper" Form1 5 close || placed=1
[ $placed -eq 0 ] || kill "$pid" 2>/dev/null
wait "$pid"
rc=$?
echo "game exit code $rc"
[ $placed -eq 0 ] && [ $rc -eq 0 ] && [ "$wakeups" -le 5 ]
