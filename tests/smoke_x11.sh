#!/bin/bash
# The real program in a real X server (Xvfb), driven and measured from outside
# as a player, a window manager and a panel see it.
#   smoke_x11.sh <game> <xtool> <scenario> [the game's description]
# Scenarios:
#   bare         no window manager: the window covers the work area, keeps
#                another client's move and resize, follows the work area's
#                change, sleeps while idle, ignores Qt's options, exits 0
#   desktop      a window manager and a tint2 panel: placement, the player's own
#                moves and sizes kept, a work-area change placing it again, WM_CLASS
#   desktop-slow the same, with the window manager stopped while the game starts
#                and maps its window, and let go a while later
#   boxes-bottom the win box and the error box with the panel at the bottom:
#   boxes-top    centred on the screen, owned by the main window, no task-bar
#                button of their own, a dialog's frame, left where the player
#                drags them; the same with it at the top (the error box opened
#                while the window manager is stopped)
#   frame-extents the frame the window manager declares, undeclared and declared
#                anew while it is stopped: placed by what is known once shown,
#                and by the frame once declared
#   workarea     two monitors (DESKTOP_MONITORS 1024x768+0+0 *1024x768+1024+0),
#                or one, and docks of the test's own: the window covers the
#                primary's own work area, with a dock on the other monitor's
#                edge, on the primary's inner edge, docks gone, and two desktops
#                whose work areas differ, switched
#   weston       XWayland under a headless weston, whose window manager places
#                windows itself: the window as large as the work area by the
#                frame declared (none, with weston 10), another client's resize
#                kept, and as large as the work area again when that changes
#   lost-display the X server killed under it (idle, a box open, the turn-back
#                timer running) and its window killed: exit code 1, no crash
#   accessibility what a screen reader finds, through the accessibility bus
#                (at-spi2-core) with a real client (pyatspi)
# The desktop (see xdesktop.sh): DESKTOP_WM, the window manager (openbox by
# default, xfwm4, mutter, kwin); DESKTOP_SIZE, the screen's; DESKTOP_MONITORS,
# the monitors and which is primary. QT_SCALE_FACTOR scales the game, and the
# clicks with it.
# Exit code 77: a tool this needs is not installed.
set -u
game=$1
xtool=$2
scenario=$3
description=${4:-}
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed"; exit 77; }
done
# shellcheck source=xdesktop.sh
. "$(dirname "$0")/xdesktop.sh"
case $scenario in bare|accessibility) ;;
weston)
  for tool in weston Xwayland; do
    command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed"; exit 77; }
  done ;;
*)
  missing=$(desktop_missing)
  [ -z "$missing" ] || { echo "$missing is not installed: no $desktop_wm desktop to test on"; exit 77; }
  command -v xprop >/dev/null 2>&1 || { echo "xprop is not installed"; exit 77; } ;;
esac
# The layout's pixels on the screen: QT_SCALE_FACTOR as a fraction.
case ${QT_SCALE_FACTOR:-1} in
1) scale_num=1 scale_den=1 ;;
1.5) scale_num=3 scale_den=2 ;;
2) scale_num=2 scale_den=1 ;;
*) echo "QT_SCALE_FACTOR=$QT_SCALE_FACTOR: only 1, 1.5 and 2 are measured here"; exit 2 ;;
esac
dir=$(mktemp -d)
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; rm -rf "$dir"; }
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# Pictures of one colour each, in the player's own folder, so a card's face can
# be read off the screen.
# shellcheck source=cards.sh
. "$(dirname "$0")/cards.sh"
export XDG_DATA_HOME=$dir/data
pictures=$XDG_DATA_HOME/memorygame/drive_c/imagens
put_pictures "$pictures"

# The window manager held still while something happens, then let go: as a
# busy machine's window manager answers late.
stop_wm() { kill -STOP "$wm_pid"; }
go_on_wm() {
  sleep 1.5  # the window manager's own delay
  kill -CONT "$wm_pid"
}

start_game() {
  [ -n "${slow_wm:-}" ] && stop_wm
  # With its own account of placing the window (each look at it is one round
  # trip to the X server).
  QT_LOGGING_RULES="qt.qpa.*=false;memorygame.placement.debug=true" QT_QPA_PLATFORM=xcb "$game" "$@" \
    2>"$dir/game.err" &
  game_pid=$!
  pids+=("$game_pid")
  if [ -n "${slow_wm:-}" ]; then
    "$xtool" created Form1 20 >/dev/null || { echo "no window Form1"; cat "$dir/game.err"; exit 1; }
    go_on_wm
  fi
  win=$("$xtool" find Form1 20) || { echo "no window Form1"; cat "$dir/game.err"; exit 1; }
  # Under a window manager: until it has framed the window and the game has
  # placed it once more, frame included.
  if [ -n "$wm" ]; then
    "$xtool" framed "$win" 20 || fail "the window manager framed no window"
    # shellcheck disable=SC2046
    "$xtool" until-frame "$win" $("$xtool" workarea) 20 >/dev/null
    "$xtool" steady "$win" 10 >/dev/null
  fi
  read -r client_x client_y < <("$xtool" origin "$win")
}
# Waits for the game's end: its exit code.
end_of_game() {
  local i=0
  while kill -0 "$game_pid" 2>/dev/null && [ $i -lt 200 ]; do sleep 0.1; i=$((i + 1)); done
  if kill -0 "$game_pid" 2>/dev/null; then
    echo "the game did not end; where it is:"
    command -v gdb >/dev/null 2>&1 && gdb -p "$game_pid" -batch -ex "thread apply all bt" 2>/dev/null | grep -E "^#|^Thread"
    kill -9 "$game_pid"
  fi
  wait "$game_pid"
}

work_area_changes() {  # from what it was
  local i=0
  while [ "$("$xtool" workarea)" = "$1" ] && [ $i -lt 200 ]; do sleep 0.1; i=$((i + 1)); done
}
covers_work_area() {  # what
  # shellcheck disable=SC2046
  if "$xtool" until-frame "$win" $("$xtool" workarea) 20 >"$dir/frame"; then
    pass "$1: the window covers the work area ($("$xtool" workarea))"
  else
    fail "$1: the window is at $(cat "$dir/frame"), the work area is $("$xtool" workarea)"
  fi
}

# What the game tells of placing its window (memorygame.placement): once it
# has left the window to the player, it looks at it no more.
looks() { grep -c '"Form1" seen at' "$dir/game.err"; }
settlings() { grep -c '"Form1" settled after' "$dir/game.err"; }
settled() {  # what: once more since the last time
  local i=0 before=${settled_so_far:-0}
  while [ "$(settlings)" -le "$before" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
  settled_so_far=$(settlings)
  if [ "$settled_so_far" -gt "$before" ]; then
    pass "$1: left to the player, $(grep '"Form1" settled after' "$dir/game.err" | tail -n 1 | sed 's/.*settled //')"
  else
    fail "$1: never left to the player"
  fi
  seen=$(looks)
}
no_more_looks() {  # what
  local now
  now=$(looks)
  [ "$now" = "$seen" ] && pass "$1: no look at the window since" || fail "$1: $((now - seen)) more looks at the window"
}

# xfwm4, mutter and kwin maximize a window that fills the work area: a player
# restores it before moving it.
unmaximize() {
  "$xtool" maximized "$win" || return 0
  "$xtool" restore "$win"
  local i=0
  while "$xtool" maximized "$win" && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
  "$xtool" steady "$win" 5 >/dev/null
}

# The box's OK, by the keyboard, and until the box has gone.
press_ok() {
  xdotool key Return
  "$xtool" gone memorygame 10 || fail "the box did not close"
}

# A modal box: centred on the screen by its outer rectangle, transient for the
# main window, no button of its own in the panel, no minimize or maximize.
check_box() {  # what
  local box frame cx cy
  box=$("$xtool" find memorygame 10) || { fail "$1: no box"; return; }
  "$xtool" framed "$box" 10 || fail "$1: the window manager framed no box"
  local i=0 centred=no sx sy sw sh
  read -r sx sy sw sh < <("$xtool" screen)
  while [ $i -lt 50 ]; do
    frame=$("$xtool" frame "$box")
    read -r x y w h <<<"$frame"
    # Twice the centre, to the device pixel (half a pixel each way where the
    # sizes' parities differ).
    cx=$((2 * x + w - 2 * sx - sw)); cy=$((2 * y + h - 2 * sy - sh))
    if [ $((cx < 0 ? -cx : cx)) -le 1 ] && [ $((cy < 0 ? -cy : cy)) -le 1 ]; then
      centred=yes; break
    fi
    sleep 0.1; i=$((i + 1))
  done
  if [ $centred = yes ]; then
    pass "$1: centred on the screen $sx $sy $sw $sh (outer rectangle $frame)"
  else
    fail "$1: outer rectangle $frame, its centre not that of the screen $sx $sy $sw $sh"
  fi
  [ "$("$xtool" transient "$box")" = "$win" ] && pass "$1: transient for the main window" ||
    fail "$1: transient for $("$xtool" transient "$box"), not the main window $win"
  "$xtool" tasks >"$dir/tasks"
  [ "$(cut -d' ' -f1 "$dir/tasks")" = "$win" ] && pass "$1: the panel lists the main window only" ||
    fail "$1: the panel lists: $(tr '\n' ';' <"$dir/tasks")"
  # A dialog's frame is asked for: title and close, no minimize, no maximize
  # (Motif functions 0x8 and 0x10, decorations 0x20 and 0x40). openbox keeps an
  # iconify button on every dialog whatever it asks, and iconifies the owner with it.
  read -r functions decorations < <("$xtool" motif "$box")
  if [ $((0x$functions & 0x18)) = 0 ] && [ $((0x$decorations & 0x60)) = 0 ] && [ $((0x$functions & 0x20)) != 0 ]; then
    pass "$1: asks for a dialog's frame (functions $functions, decorations $decorations)"
  else
    fail "$1: asks for functions $functions, decorations $decorations"
  fi
  "$xtool" allowed "$box" >"$dir/allowed"
  if grep -q CLOSE "$dir/allowed" && ! grep -q MAXIMIZE "$dir/allowed"; then
    pass "$1: the window manager allows closing it, not maximizing it"
  else
    fail "$1: allowed actions: $(tr '\n' ' ' <"$dir/allowed")"
  fi
}
# The player drags the box away, at once and again a second later: each time
# it stays where it was put.
drag_box() {  # what
  local box at later to
  box=$("$xtool" find memorygame 10) || { fail "$1: no box"; return; }
  for to in "40 60" "520 300"; do
    # shellcheck disable=SC2086
    "$xtool" move "$box" $to
    at=$("$xtool" steady "$box" 5)
    sleep 1  # a while in which nothing may move it
    later=$("$xtool" steady "$box" 5)
    if [ "$at" = "$later" ] && [ "${at% * *}" != "$(centred_corner "$box")" ]; then
      pass "$1: moved by the player, it stays at $at"
    else
      fail "$1: moved, it was at $at, then at $later"
    fi
  done
}
centred_corner() {  # box: where its outer rectangle would stand centred
  local x y w h sx sy sw sh
  read -r x y w h < <("$xtool" frame "$1")
  read -r sx sy sw sh < <("$xtool" screen)
  echo "$((sx + (sw - w) / 2)) $((sy + (sh - h) / 2))"
}

no_crash() {  # what, exit code, expected
  if [ "$2" -eq "$3" ] && ! grep -q -E "Sanitizer|runtime error|Segmentation|core dumped" "$dir/game.err"; then
    pass "$1: exit code $2"
  else
    fail "$1: exit code $2 (expected $3)"
    cat "$dir/game.err"
  fi
}

case $scenario in
bare)
  start_x
  # Options that Qt would take from a command line: the game takes none.
  start_game -platform offscreen -qwindowgeometry 100x100+10+10 -qwindowtitle Other
  covers_work_area "shown"
  settled "shown"
  # Idle: the context switches of all the game's threads over 3 seconds.
  switches() { cat /proc/"$game_pid"/task/*/status 2>/dev/null | awk '/ctxt_switches/ { n += $2 } END { print n + 0 }'; }
  sleep 1
  before=$(switches)
  sleep 3
  wakeups=$(( $(switches) - before ))
  [ "$wakeups" -le 5 ] && pass "idle: $wakeups wake-ups in 3 s" || fail "idle: $wakeups wake-ups in 3 s"
  # Another client moves and resizes it (a kiosk's own manager, a script): it stays.
  xdotool windowmove "$win" 100 80
  xdotool windowsize "$win" 700 560
  after=$("$xtool" steady "$win" 5)
  sleep 1  # a while in which nothing may move it
  later=$("$xtool" steady "$win" 5)
  if [ "$after" = "100 80 700 560" ] && [ "$later" = "$after" ]; then
    pass "moved and resized by another client: left at $after"
  else
    fail "moved and resized to 100 80 700 560 by another client: at $after, then at $later"
  fi
  no_more_looks "moved and resized"
  # The work area shrinks (a panel appears, as a desktop announces it): the window follows.
  if command -v xprop >/dev/null 2>&1; then
    xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "0, 30, 1024, 700"
    covers_work_area "the work area changed"
    settled "the work area changed"
  fi
  "$xtool" close "$win"
  end_of_game; no_crash "closed" $? 0
  ;;
desktop|desktop-slow)
  start_x bottom
  [ "$scenario" = desktop-slow ] && slow_wm=1
  start_game
  slow_wm=
  covers_work_area "shown above a panel"
  settled "shown above a panel"
  read -r instance class < <("$xtool" wmclass "$win")
  launcher=$(sed -n 's/^StartupWMClass=//p' "$(dirname "$0")/../resources/io.github.memorygame.memorygame.desktop")
  [ "$instance" = "$launcher" ] && pass "WM_CLASS $instance $class matches the launcher's StartupWMClass" ||
    fail "WM_CLASS $instance $class, the launcher says StartupWMClass=$launcher"
  # The player's own moves and sizes: never placed again by the game.
  act() {  # what, commands...; the outer rectangle must stay as they leave it
    local what=$1 after later
    shift
    "$@"
    after=$("$xtool" steady "$win" 5)
    sleep 1
    later=$("$xtool" steady "$win" 5)
    if [ "$after" = "$later" ] && [ "$after" != "$("$xtool" workarea)" ]; then
      pass "$what: left at $after"
    else
      fail "$what: at $after, then at $later (work area $("$xtool" workarea))"
    fi
    no_more_looks "$what"
    last=$after
  }
  # A move or a resize: from when the window manager has made it, which a
  # loaded one may do only after a pause.
  act_changing() {  # what, commands...
    local what=$1 before i=0
    shift
    before=$("$xtool" frame "$win")
    "$@"
    while [ "$("$xtool" frame "$win")" = "$before" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
    [ $i -lt 100 ] || fail "$what: the window manager never made it"
    act "$what" true
  }
  # Made smaller first: mutter keeps a window as large as the work area on it.
  unmaximize
  act_changing "resized" "$xtool" resize "$win" 700 560
  act_changing "moved" "$xtool" move "$win" 100 80
  players=$last
  max_restore() {
    "$xtool" maximize "$win"; "$xtool" steady "$win" 5 >/dev/null
    "$xtool" restore "$win"
  }
  act "maximized and restored" max_restore
  [ "$last" = "$players" ] && pass "restored to the player's place and size" || fail "restored to $last, not $players"
  min_restore() {
    "$xtool" minimize "$win"
    "$xtool" until-state "$win" iconic 10 || fail "not minimized"
    "$xtool" unminimize "$win"
  }
  act "minimized and restored" min_restore
  [ "$last" = "$players" ] && pass "back at the player's place and size" || fail "back at $last, not $players"
  # The work area changes (a second panel at the top): placed again.
  area=$("$xtool" workarea)
  "$xtool" strut top 30 >/dev/null &
  strut=$!
  pids+=("$strut")
  work_area_changes "$area"
  covers_work_area "a panel added at the top"
  settled "a panel added at the top"
  area=$("$xtool" workarea)
  kill "$strut"
  work_area_changes "$area"
  covers_work_area "that panel gone"
  settled "that panel gone"
  "$xtool" close "$win"
  end_of_game; no_crash "closed" $? 0
  ;;
boxes-bottom|boxes-top)
  start_x "${scenario#boxes-}"
  start_game
  covers_work_area "shown"
  new_game
  play_to_win
  check_box "the win box (panel at the ${scenario#boxes-})"
  drag_box "the win box"
  press_ok
  # The back picture becomes a folder: the next deal fails at once; its box
  # opens while the window manager is held still.
  rm "$pictures/imagem.bmp" && mkdir "$pictures/imagem.bmp"
  stop_wm
  # shellcheck disable=SC2046
  xdotool mousemove $(client_point 600 234) click 1
  "$xtool" created memorygame 20 >/dev/null || fail "no error box"
  go_on_wm
  check_box "the error box (panel at the ${scenario#boxes-})"
  drag_box "the error box"
  press_ok
  rmdir "$pictures/imagem.bmp" && put_pictures "$pictures"
  "$xtool" close "$win"
  end_of_game; no_crash "closed" $? 0
  ;;
frame-extents)
  start_x bottom
  start_game
  covers_work_area "shown"
  settled "shown"
  asked() { grep -c '"Form1" asked for' "$dir/game.err"; }
  until_asked() {  # more than that many requests
    local i=0
    while [ "$(asked)" -le "$1" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
    [ "$(asked)" -gt "$1" ]
  }
  # A thin panel at the top, which grows while the window manager is held
  # still and the window's frame is undeclared (as before it frames a
  # window): the game asks for the new work area, granted once the window
  # manager goes on, and leaves the window there, placed by its inside.
  area=$("$xtool" workarea)
  "$xtool" strut top 1 >"$dir/dock" &
  pids+=($!)
  work_area_changes "$area"
  covers_work_area "a thin panel at the top"
  settled "a thin panel at the top"
  read -r x y w h < <("$xtool" workarea)
  y=$((y + 29)) h=$((h - 29))
  stop_wm
  xprop -id "$win" -remove _NET_FRAME_EXTENTS
  requests=$(asked)
  "$xtool" restrut "$(cat "$dir/dock")" top 30
  until_asked "$requests" || fail "no request for the new work area"
  kill -CONT "$wm_pid"
  i=0
  until grep -q "seen at QRect($x,$y ${w}x$h) frame QMargins(0, 0, 0, 0) known exposed" "$dir/game.err" ||
    [ $i -ge 100 ]; do sleep 0.1; i=$((i + 1)); done
  [ $i -lt 100 ] && pass "the frame undeclared: placed by its inside" ||
    fail "the frame undeclared: not seen on the work area by its inside"
  settled "the frame undeclared"
  # Declared while the window manager is held still again, as the last thing
  # that happens: the game asks for its place by it at once.
  stop_wm
  requests=$(asked)
  xprop -id "$win" -f _NET_FRAME_EXTENTS 32c -set _NET_FRAME_EXTENTS "4, 4, 30, 8"
  until_asked "$requests" && pass "the frame declared: its place asked for at once" ||
    fail "the frame declared: no request for a place by it"
  kill -CONT "$wm_pid"
  covers_work_area "the frame declared"
  settled "the frame declared"
  "$xtool" close "$win"
  end_of_game; no_crash "closed" $? 0
  ;;
workarea)
  # On the second of two monitors, or on the only one.
  case $desktop_monitors in
  "1024x768+0+0 *1024x768+1024+0") px=1024 ;;
  "") px=0 ;;
  *) echo "workarea is measured on DESKTOP_MONITORS=\"1024x768+0+0 *1024x768+1024+0\" or on one monitor"; exit 2 ;;
  esac
  start_x none
  xdotool set_num_desktops 2
  # Where the game belongs as the test's docks leave the primary. mutter takes
  # the X server's outputs for its monitors, not RandR's monitors (on Xvfb one
  # output: the whole screen), and says its work area for that one (its
  # _GTK_WORKAREAS, the same as its _NET_WORKAREA), which the game follows.
  # (kwin_x11 does the same without saying so, and keeps windows out of any
  # strut at times, not at others: it is measured on one monitor.)
  expect() {
    if [ "$desktop_wm" = mutter ] && [ $px != 0 ]; then "$xtool" workarea; else echo "$*"; fi
  }
  covers() {  # what, x y w h: the outer rectangle where expected, and there still a while later
    local what=$1 want at later i=0
    shift
    # Read again while it is waited for: mutter says its work area a moment
    # after it has taken a dock in or let it go.
    want=$(expect "$@")
    # shellcheck disable=SC2086
    until at=$("$xtool" until-frame "$win" $want 1); do
      i=$((i + 1))
      [ $i -lt 20 ] || { fail "$what: the window is at $at, not $want"; return; }
      want=$(expect "$@")
    done
    sleep 1  # a while in which nothing may move it
    later=$("$xtool" steady "$win" 5)
    want=$(expect "$@")
    [ "$later" = "$want" ] && pass "$what: the window covers $want" || fail "$what: first where expected, then at $later (expected $want)"
  }
  dock() {  # file, xtool strut's arguments: until the window manager manages it
    local file=$1
    shift
    "$xtool" strut "$@" >"$dir/$file" &
    pids+=($!)
    eval "${file}_pid=$!"
    local i=0
    while [ ! -s "$dir/$file" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
    "$xtool" listed "$(cat "$dir/$file")" yes 10 || fail "$desktop_wm did not take the dock $*"
  }
  start_game
  covers "shown" $px 0 1024 768
  if [ $px != 0 ]; then
    dock left_top top 40 1024x768+0+0
    covers "a dock on the other monitor's top edge" $px 0 1024 768
  fi
  dock inner left 40 1024x768+$px+0
  covers "a dock on the primary's inner (left) edge" $((px + 40)) 0 984 768
  kill "$inner_pid"
  "$xtool" listed "$(cat "$dir/inner")" no 10 || fail "the dock on the inner edge did not go"
  covers "that dock gone" $px 0 1024 768
  # A dock at the bottom of the primary on the second desktop only; the
  # player takes the game along to that desktop, and back.
  dock second bottom 30 1024x768+$px+0 1
  # kwin 6 shows the desktop of a window that comes: back to the first.
  "$xtool" desktop 0 10 || fail "$desktop_wm did not switch back to the first desktop"
  on=$(xprop -id "$(cat "$dir/second")" _NET_WM_DESKTOP | sed 's/.* = //')
  if [ "$on" = 1 ]; then
    first="$px 0 1024 768"
  else
    echo "note: $desktop_wm put that dock on desktop $on"
    first="$px 0 1024 738"
  fi
  covers "a dock on the second desktop, seen from the first" $first
  switch() {  # to that desktop, the game with it
    "$xtool" on-desktop "$win" "$1"
    "$xtool" desktop "$1" 10 || fail "$desktop_wm did not switch to desktop $1"
  }
  switch 1
  covers "on the second desktop" $px 0 1024 738
  switch 0
  covers "back on the first" $first
  "$xtool" close "$win"
  end_of_game; no_crash "closed" $? 0
  ;;
weston)
  # Its own runtime folder and socket; XWayland's display as it announces it.
  mkdir -m 700 "$dir/runtime"
  backend=headless
  [ "$(weston --version | sed -n 's/^weston \([0-9]*\).*/\1/p')" -lt 11 ] && backend=headless-backend.so
  XDG_RUNTIME_DIR=$dir/runtime weston --backend=$backend --xwayland --width=1024 --height=768 \
    --socket=memorygame --log="$dir/weston.log" >/dev/null 2>&1 &
  pids+=($!)
  i=0
  until display=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$dir/weston.log" 2>/dev/null) &&
    [ -n "$display" ] || [ $i -ge 200 ]; do sleep 0.1; i=$((i + 1)); done
  [ -n "$display" ] || { echo "weston did not start XWayland"; cat "$dir/weston.log"; exit 1; }
  export DISPLAY=$display
  unset WAYLAND_DISPLAY
  wm=""
  start_game
  settled "shown"
  # Where the window goes is weston's; its size is the game's.
  read -r _ _ w h < <("$xtool" frame "$win")
  read -r _ _ aw ah < <("$xtool" workarea)
  [ "$w $h" = "$aw $ah" ] && pass "shown as large as the work area ($w x $h by the frame declared)" ||
    fail "shown at $w x $h by the frame declared, the work area is $aw x $ah"
  xdotool windowsize "$win" 500 400
  after=$("$xtool" steady "$win" 5)
  sleep 1
  later=$("$xtool" steady "$win" 5)
  read -r _ _ cw ch < <(xwininfo -id "$win" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print 0, 0, w, h }')
  if [ "$cw $ch" = "500 400" ] && [ "$after" = "$later" ]; then
    pass "resized by another client: left at $after"
  else
    fail "resized to 500 x 400 by another client: $cw x $ch inside, at $after, then at $later"
  fi
  no_more_looks "resized"
  # The work area changes (as a desktop announces it): as large as it again,
  # by the frame weston declares or by the inside, never by a shadow's width.
  xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "0, 0, 1024, 700"
  settled "the work area changed"
  read -r _ _ w h < <("$xtool" frame "$win")
  [ "$w $h" = "1024 700" ] && pass "the work area changed: as large as it ($w x $h)" ||
    fail "the work area changed to 1024 x 700: $w x $h by the frame declared"
  "$xtool" close "$win"
  end_of_game; no_crash "closed" $? 0
  ;;
lost-display)
  for when in idle "a box open" "the turn-back timer running" "its window killed"; do
    start_x bottom
    start_game
    "$xtool" until-frame "$win" $("$xtool" workarea) 10 >/dev/null
    # A write to a display that is gone must not end it by SIGPIPE (13): ignored.
    ignored=$(sed -n 's/^SigIgn:[[:space:]]*//p' "/proc/$game_pid/status")
    [ $(((0x$ignored >> 12) & 1)) = 1 ] && pass "$when: SIGPIPE ignored" || fail "$when: SIGPIPE not ignored ($ignored)"
    case $when in
    "a box open")
      rm "$pictures/imagem.bmp" && mkdir "$pictures/imagem.bmp"
      new_game
      "$xtool" find memorygame 10 >/dev/null || fail "$when: no box"
      rmdir "$pictures/imagem.bmp" && put_pictures "$pictures" ;;
    "the turn-back timer running")
      new_game
      show_a_mismatch ;;
    esac
    if [ "$when" = "its window killed" ]; then
      "$xtool" kill "$win"
    else
      stop_x
    fi
    end_of_game; rc=$?
    no_crash "X connection lost, $when" $rc 1
    grep -q "X11 connection broke" "$dir/game.err" && pass "$when: Qt's message on stderr" ||
      fail "$when: no message of Qt's on stderr"
    stop_x
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    wait 2>/dev/null
    pids=()
  done
  ;;
accessibility)
  launcher=/usr/libexec/at-spi-bus-launcher
  [ -x "$launcher" ] || { echo "at-spi2-core is not installed"; exit 77; }
  command -v dbus-daemon >/dev/null 2>&1 || { echo "dbus-daemon is not installed"; exit 77; }
  /usr/bin/python3 -c "import pyatspi" 2>/dev/null || { echo "python3-pyatspi is not installed"; exit 77; }
  start_x
  # A session bus of its own, and on it the accessibility bus.
  DBUS_SESSION_BUS_ADDRESS=$(dbus-daemon --session --fork --print-address=1 --print-pid=3 3>"$dir/dbus.pid" | head -n 1)
  export DBUS_SESSION_BUS_ADDRESS
  pids+=("$(cat "$dir/dbus.pid")")
  "$launcher" --launch-immediately >"$dir/launcher.log" 2>&1 &
  pids+=($!)
  QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 start_game
  /usr/bin/python3 "$(dirname "$0")/a11y.py" "$description" || failures=$((failures + 1))
  "$xtool" close "$win"
  end_of_game; no_crash "closed" $? 0
  ;;
*)
  echo "unknown scenario $scenario"; exit 2 ;;
esac
[ $failures -eq 0 ]
