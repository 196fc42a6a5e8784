#!/bin/bash
# A seeded random walk of what a desktop does to the running game, on a real X
# server (Xvfb): monitors added, removed, moved, resized and made primary;
# docks appearing, vanishing and moving on any monitor; the window manager
# killed, replaced (openbox, xfwm4, none) and restarted; desktop switches; the
# player's moves and resizes; a scale factor chosen at the start. After each
# step has settled the game is alive, has raised no X error, is idle (no look
# at its window and no request over a while), and its outer rectangle is the
# primary's work area, or where the player left it while that has not changed.
#   desktop_walk.sh <game> <xtool> [SEED [STEPS]]
# WALK_SEED and WALK_STEPS stand in for the last two. Each step is printed as
# a line of its own; WALK_REPLAY=FILE runs the steps listed in FILE (such
# lines) in place of the seed's, so a failure (which prints its seed and the
# steps so far) can be replayed, and cut down; WALK_LOG=FILE keeps the game's
# own account of placing its window there.
# Exit code 77: a tool this needs is not installed.
set -u
game=$1
xtool=$2
seed=${3:-${WALK_SEED:-1}}
steps=${4:-${WALK_STEPS:-12}}
replay=${WALK_REPLAY:-}
for tool in Xvfb xprop xdotool openbox xfwm4 dbus-daemon; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed"; exit 77; }
done
dir=$(mktemp -d)
DESKTOP_SIZE=2048x1536
# shellcheck source=xdesktop.sh
. "$(dirname "$0")/xdesktop.sh"
# Everything it started, the X server last (a window manager may hang on
# its way out without it), and whatever will not end then, ended by force.
cleanup() {
  local i p
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[$i]}" 2>/dev/null; done
  for i in $(seq 50); do
    for p in "${pids[@]}"; do kill -0 "$p" 2>/dev/null && break; done
    kill -0 "$p" 2>/dev/null || break
    sleep 0.1
  done
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null; done
  wait 2>/dev/null
  [ -n "${WALK_LOG:-}" ] && cp "$dir/game.err" "$WALK_LOG"
  rm -rf "$dir"
}
trap cleanup EXIT
screen_w=2048 screen_h=1536

# The walk's own random numbers (a 64-bit linear congruential generator), the
# same on every machine: r is a number below $1.
rng=$seed
random() {
  rng=$(((rng * 6364136223846793005 + 1442695040888963407) & 0x7FFFFFFFFFFFFFFF))
  r=$(((rng >> 31) % $1))
}
pick() { random $#; shift "$r"; r=$1; }

step_no=0
fail() {
  echo "FAIL: step $step_no: $*"
  echo "The walk of seed $seed, at step $step_no; replay it with WALK_REPLAY=FILE, FILE holding:"
  sed 's/^/  /' "$dir/steps"
  [ -s "$dir/game.err" ] && { echo "The game's last words:"; tail -n 30 "$dir/game.err" | sed 's/^/  /'; }
  exit 1
}

# What the walk has made: monitors (name -> WxH+X+Y), the primary's name,
# docks (pid, window, edge thickness monitor desktop), the window manager.
declare -A monitor=()
primary=""
dock_pid=() dock_win=() dock_spec=()
wm_name=none

# The window manager $1 in place of the one that runs (openbox, xfwm4), or
# none: started as a desktop replaces its window manager, told to take over.
set_wm() {
  local old_pid=${wm_pid:-}
  if [ "$1" = none ]; then
    [ -n "$old_pid" ] && kill "$old_pid" 2>/dev/null && wait "$old_pid" 2>/dev/null
    local i=0
    while [ "$("$xtool" wm-window)" != 0 ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
    wm_pid=""
  else
    desktop_wm=$1
    start_wm replacing
    if [ -n "$old_pid" ]; then
      local i=0
      while kill -0 "$old_pid" 2>/dev/null && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
      kill "$old_pid" 2>/dev/null
    fi
    xdotool set_num_desktops 2
  fi
  wm_name=$1
}

# Monitors and docks as they are now, for the next step to choose from.
monitor_names() { printf '%s\n' "${!monitor[@]}" | sort | tr '\n' ' '; }
some_monitor() {  # r: the place of a monitor, or of the whole screen where there is none
  local names
  read -r -a names <<<"$(monitor_names)"
  if [ ${#names[@]} -eq 0 ]; then r="${screen_w}x${screen_h}+0+0"; return; fi
  pick "${names[@]}"
  r=${monitor[$r]}
}
random_place() {  # r: WxH+X+Y within the screen
  local w h x y
  pick 1024x768 800x600 1280x720 640x480 1024x600
  IFS=x read -r w h <<<"$r"
  pick 0 256 512 1024 "$((screen_w - w))"
  x=$r
  pick 0 384 768 "$((screen_h - h))"
  y=$r
  r="${w}x${h}+${x}+${y}"
}
live_docks() { local i; for i in "${!dock_pid[@]}"; do [ -n "${dock_pid[$i]}" ] && echo "$i"; done; }

# The next step, chosen by the seed from what can be done now.
next_step() {
  local kinds=(monitor monitor move-monitor resize-monitor make-primary dock dock move-dock undock wm desktop move
    resize)
  [ ${#monitor[@]} -gt 0 ] && kinds+=(unmonitor)
  pick "${kinds[@]}"
  local kind=$r names docks
  read -r -a names <<<"$(monitor_names)"
  read -r -a docks <<<"$(live_docks | tr '\n' ' ')"
  case $kind in
  monitor)
    random_place
    local place=$r
    random 3
    [ "$r" = 0 ] && place="*$place"
    local n=1
    while [ -n "${monitor[w$n]:-}" ]; do n=$((n + 1)); done
    step="monitor w$n $place" ;;
  unmonitor)
    pick "${names[@]}"
    step="unmonitor $r" ;;
  move-monitor | resize-monitor | make-primary)
    [ ${#names[@]} -eq 0 ] && { next_step; return; }
    pick "${names[@]}"
    local name=$r w h x y
    IFS='x+' read -r w h x y <<<"${monitor[$name]}"
    random_place
    local nw nh nx ny
    IFS='x+' read -r nw nh nx ny <<<"$r"
    case $kind in
    move-monitor) step="monitor $name ${w}x${h}+$nx+$((ny + h > screen_h ? screen_h - h : ny))" ;;
    resize-monitor) step="monitor $name ${nw}x${nh}+$((x + nw > screen_w ? screen_w - nw : x))+$((y + nh > screen_h ? screen_h - nh : y))" ;;
    make-primary) step="monitor $name *${monitor[$name]}" ;;
    esac
    [ "$name" = "$primary" ] && [ "$kind" != make-primary ] && step="${step/ $name / $name *}" ;;
  dock | move-dock)
    [ "$kind" = move-dock ] && [ ${#docks[@]} -eq 0 ] && kind=dock
    pick top bottom left right
    local edge=$r
    pick 20 30 40 60
    local thick=$r
    some_monitor
    local on=$r
    if [ "$kind" = dock ]; then
      pick all all 0 1
      step="dock $edge $thick $on $r"
    else
      pick "${docks[@]}"
      step="move-dock $r $edge $thick $on"
    fi ;;
  undock)
    [ ${#docks[@]} -eq 0 ] && { next_step; return; }
    pick "${docks[@]}"
    step="undock $r" ;;
  wm)
    pick openbox xfwm4 none restart
    [ "$r" = restart ] && r=$wm_name
    [ "$r" = none ] && [ "$wm_name" = none ] && r=openbox
    step="wm $r" ;;
  desktop)
    [ "$wm_name" = none ] && { next_step; return; }
    local now
    now=$(xprop -root _NET_CURRENT_DESKTOP | sed -n 's/.* = //p')
    step="desktop $((1 - ${now:-0}))" ;;
  move)
    local sx sy sw sh
    read -r sx sy sw sh < <("$xtool" screen)
    random 200
    local dx=$r
    random 200
    step="move $((sx + dx)) $((sy + r))" ;;
  resize)
    pick 500x400 640x520 800x600 700x560
    step="resize ${r/x/ }" ;;
  esac
}

# Does one step, until what it asked for is done.
do_step() {
  local kind=$1
  shift
  case $kind in
  monitor)
    "$xtool" monitor "$1" "$2" || fail "xtool monitor $1 $2"
    if [ "${2:0:1}" = "*" ]; then primary=$1; monitor[$1]=${2:1}; else monitor[$1]=$2; fi ;;
  unmonitor)
    "$xtool" monitor "$1" none || fail "xtool monitor $1 none"
    unset "monitor[$1]"
    [ "$primary" = "$1" ] && primary="" ;;
  dock)
    local n=${#dock_pid[@]}
    local desktop=()
    [ "$4" != all ] && desktop=("$4")
    "$xtool" strut "$1" "$2" "$3" "${desktop[@]}" >"$dir/dock$n" &
    dock_pid[$n]=$!
    pids+=("$!")
    local i=0
    while [ ! -s "$dir/dock$n" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
    dock_win[$n]=$(cat "$dir/dock$n")
    dock_spec[$n]="$1 $2 $3"
    [ "$wm_name" != none ] && { "$xtool" listed "${dock_win[$n]}" yes 10 || fail "$wm_name did not take the dock"; } ;;
  move-dock)
    "$xtool" restrut "${dock_win[$1]}" "$2" "$3" "$4" || fail "xtool restrut"
    dock_spec[$1]="$2 $3 $4" ;;
  undock)
    kill "${dock_pid[$1]}"
    wait "${dock_pid[$1]}" 2>/dev/null
    [ "$wm_name" != none ] && { "$xtool" listed "${dock_win[$1]}" no 10 || fail "$wm_name kept the dock"; }
    dock_pid[$1]="" ;;
  wm)
    set_wm "$1" ;;
  desktop)
    "$xtool" on-desktop "$win" "$1"
    "$xtool" desktop "$1" 10 || fail "$wm_name did not switch to desktop $1" ;;
  move)
    "$xtool" move "$win" "$1" "$2" ;;
  resize)
    "$xtool" resize "$win" "$1" "$2" ;;
  *)
    fail "no step $kind" ;;
  esac
}

# The primary's work area as the walk's docks leave it, as a desktop says it:
# the primary monitor (RandR's, or the first) less the struts of the docks on
# the current desktop that reach into it (one that would leave nothing is
# another monitor's); where no dock counts and no window manager runs (both
# keep windows out of struts), the current desktop's work area.
expected_area() {
  local px py pw ph current i
  read -r px py pw ph < <("$xtool" screen)
  current=$(xprop -root _NET_CURRENT_DESKTOP 2>/dev/null | sed -n 's/.* = //p')
  local x0=$px y0=$py x1=$((px + pw)) y1=$((py + ph)) counted=0
  for i in $(live_docks); do
    local on edge t rest mw mh mx my rx0 ry0 rx1 ry1
    on=$(xprop -id "${dock_win[$i]}" _NET_WM_DESKTOP 2>/dev/null | sed -n 's/.* = //p')
    [ -n "$current" ] && [ -n "$on" ] && [ "$on" != 4294967295 ] && [ "$on" != "$current" ] && continue
    counted=1
    read -r edge t rest <<<"${dock_spec[$i]}"
    IFS='x+' read -r mw mh mx my <<<"$rest"
    case $edge in  # the part of the screen it reserves, as xtool strut declares it
    left) rx0=0 rx1=$((mx + t)) ry0=$my ry1=$((my + mh)) ;;
    right) rx0=$((mx + mw - t)) rx1=$screen_w ry0=$my ry1=$((my + mh)) ;;
    top) rx0=$mx rx1=$((mx + mw)) ry0=0 ry1=$((my + t)) ;;
    bottom) rx0=$mx rx1=$((mx + mw)) ry0=$((my + mh - t)) ry1=$screen_h ;;
    esac
    [ $rx0 -lt $x1 ] && [ $rx1 -gt $x0 ] && [ $ry0 -lt $y1 ] && [ $ry1 -gt $y0 ] || continue
    local nx0=$x0 ny0=$y0 nx1=$x1 ny1=$y1
    case $edge in
    left) nx0=$rx1 ;;
    right) nx1=$rx0 ;;
    top) ny0=$ry1 ;;
    bottom) ny1=$ry0 ;;
    esac
    [ $nx0 -lt $nx1 ] && [ $ny0 -lt $ny1 ] && x0=$nx0 y0=$ny0 x1=$nx1 y1=$ny1
  done
  if [ $counted = 0 ] && [ "$wm_name" = none ]; then
    "$xtool" workarea
  else
    echo "$x0 $y0 $((x1 - x0)) $((y1 - y0))"
  fi
}

# The game's own account (memorygame.placement) and Qt's report of X errors;
# where the game last said the window belongs (x y w h).
game_target() { grep -o 'belongs at QRect([0-9,x -]*)' "$dir/game.err" | tail -n 1 | tr -c '0-9-\n' ' ' | awk '{ print $1, $2, $3, $4 }'; }
looks() { grep -c -E '"Form1" (seen at|asked for)' "$dir/game.err"; }
asked() { grep -c '"Form1" asked for' "$dir/game.err"; }
x_errors() { grep -c "XCB error" "$dir/game.err"; }
# Until the game has told nothing new for half a second (within ten).
quiet() {
  local i=0 before
  before=$(looks)
  while [ $i -lt 20 ]; do
    sleep 0.5
    [ "$(looks)" = "$before" ] && return 0
    before=$(looks)
    i=$((i + 1))
  done
  return 1
}

# After a step of that kind: alive, no X error, idle, and its outer rectangle
# where it belongs. Where the work area has changed (or a window manager has
# come or gone), that is the work area; where it has not, the game asks for
# no place, and the window stays where the player (or the window manager)
# has put it.
alive() {  # what
  kill -0 "$game_pid" 2>/dev/null && return
  wait "$game_pid"
  local code=$?
  [ $code -gt 128 ] && fail "$1: the game was ended by signal $((code - 128)) ($(kill -l $((code - 128))))"
  fail "$1: the game has ended (exit code $code)"
}
check() {
  local what=$1 kind=$2 area at note=""
  alive "$what"
  area=$(expected_area)
  # A monitor put in place of one of the same name is removed first, then
  # added: the work area may have changed in between.
  if [ "$area" = "$area_before" ] && [ "$kind" != wm ] &&
    { [ "$kind" != remonitor ] || [ "$(asked)" = "$asked_before" ]; }; then
    quiet || fail "$what: the game keeps looking at its window"
    [ "$(asked)" = "$asked_before" ] || fail "$what: the work area is still $area, yet the game asked for a place"
    # Where it stands is the player's, and the window manager's (which may
    # keep it out of a strut the game sees as another monitor's, or keep a
    # window it has maximized fitted to its monitor).
    at=$("$xtool" frame "$win")
    case $kind in
    move | resize) note="the player's place" ;;
    *) [ "$at" = "$at_before" ] || note="moved by $wm_name from $at_before" ;;
    esac
  else
    # shellcheck disable=SC2086
    if ! at=$("$xtool" until-frame "$win" $area 10); then
      alive "$what"
      # A window manager may keep a place of its own for it (one that takes
      # a strut along an inner edge over the monitors before it, say): the
      # game asks for the work area as often as it may, and leaves it there.
      quiet || fail "$what: the game keeps looking at its window"
      if [ "$(game_target)" = "$area" ] && tail -n 1 "$dir/game.err" | grep -q "where the window manager keeps it"; then
        note="$wm_name keeps it elsewhere"
      else
        fail "$what: the window is at $at, the primary's work area is $area"
      fi
    fi
    quiet || fail "$what: the game keeps looking at its window"
    at=$("$xtool" frame "$win")
    [ "$at" = "$area" ] || [ -n "$note" ] || fail "$what: the window moved on to $at, away from the work area $area"
  fi
  alive "$what"
  [ "$(x_errors)" = 0 ] || fail "$what: X errors: $(grep "XCB error" "$dir/game.err" | head -n 3)"
  echo "ok: $what: at $at${note:+ ($note)}, the work area $area"
}

# Starts the game, at the walk's scale factor, with its own account of placing
# its window and Qt's report of X errors.
start_game() {
  # (Qt tells of X errors at its debug level.)
  QT_SCALE_FACTOR=$scale QT_LOGGING_RULES="qt.qpa.*=false;qt.qpa.xcb.debug=true;memorygame.placement.debug=true" \
    QT_QPA_PLATFORM=xcb XDG_DATA_HOME=$dir/data "$game" 2>"$dir/game.err" &
  game_pid=$!
  pids+=("$game_pid")
  win=$("$xtool" find Form1 20) || fail "no window Form1"
}

# One line of the walk: done, and once the game runs, checked.
run() {
  echo "$*" >>"$dir/steps"
  echo "$*"
  case $1 in
  scale) scale=$2 ;;
  start) start_game; area_before="" asked_before=0; check "shown" start ;;
  *)
    step_no=$((step_no + 1))
    if [ -n "${game_pid:-}" ]; then
      area_before=$(expected_area)
      at_before=$("$xtool" frame "$win")
      asked_before=$(asked)
    fi
    local kind=$1
    [ "$1" = monitor ] && [ -n "${monitor[$2]:-}" ] && kind=remonitor
    # shellcheck disable=SC2068
    do_step $@
    [ -n "${game_pid:-}" ] && check "$*" "$kind" ;;
  esac
}

start_x
: >"$dir/steps"
if [ -n "$replay" ]; then
  echo "replaying $replay"
  while read -r line; do
    # shellcheck disable=SC2086
    [ -n "$line" ] && run $line
  done <"$replay"
else
  # The seed's start: a scale factor, one or two monitors, a window manager.
  pick 1 1.5 2
  run scale "$r"
  random 2
  if [ "$r" = 1 ]; then
    run monitor w1 1024x768+0+0
    run monitor w2 '*1024x768+1024+0'
  fi
  pick openbox xfwm4 none
  run wm "$r"
  run start
  steps=$((step_no + steps))
  while [ "$step_no" -lt "$steps" ]; do
    next_step
    # shellcheck disable=SC2086
    run $step
  done
fi
"$xtool" close "$win"
i=0
while kill -0 "$game_pid" 2>/dev/null && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
wait "$game_pid"
code=$?
[ $code = 0 ] || fail "closed: exit code $code"
echo "ok: the walk of seed $seed, $step_no steps (the start's among them): closed, exit code 0"
