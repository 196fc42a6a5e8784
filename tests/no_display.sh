#!/bin/bash
# Started where no display can be opened (a terminal over ssh, a service), the
# game says so in one line on stderr and ends with exit code 1: no abort, no
# core, no advice to reinstall.
#   no_display.sh <game>
set -u
game=$1
failures=0
# A display number no server has: the free one above every display in use.
free=60999
while [ -e "/tmp/.X11-unix/X$free" ]; do free=$((free + 1)); done
while IFS='|' read -r what display wayland platform expected; do
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ${display:+DISPLAY=$display} \
        ${wayland:+WAYLAND_DISPLAY=$wayland} ${platform:+QT_QPA_PLATFORM=$platform} \
        XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-/tmp}" timeout 20 "$game" 2>&1 >/dev/null)
  rc=$?
  if [ $rc -eq 1 ] && [ "$out" = "$expected" ]; then
    echo "ok: $what: exit code 1, \"$out\""
  else
    echo "FAIL: $what: exit code $rc (expected 1), stderr:"
    printf '%s\n' "$out" | sed 's/^/    /'
    echo "  expected: $expected"
    failures=$((failures + 1))
  fi
done <<ROWS
no display at all||||memorygame: cannot open a display (DISPLAY and WAYLAND_DISPLAY are not set)
an X display no server has|:$free|||memorygame: cannot open the display :$free
the X platform asked for, no display|||xcb|memorygame: cannot open a display (DISPLAY is not set)
the X platform asked for, only a Wayland display named||memorygame-none|xcb|memorygame: cannot open a display (DISPLAY is not set)
Wayland asked for, only an X display named|:$free||wayland|memorygame: cannot open a display (WAYLAND_DISPLAY is not set)
a Wayland display no compositor has||memorygame-none||memorygame: cannot open the display memorygame-none
a Wayland display by a path no compositor has||/nonexistent/wayland-0||memorygame: cannot open the display /nonexistent/wayland-0
an X display and a Wayland display, neither there|:$free|memorygame-none||memorygame: cannot open the display :$free or memorygame-none
both platforms asked for, with options|:$free|memorygame-none|xcb:foo=1;wayland-egl|memorygame: cannot open the display :$free or memorygame-none
ROWS
[ $failures -eq 0 ]
