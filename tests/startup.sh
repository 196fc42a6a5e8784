#!/bin/bash
# The real program's start, as a player meets it: what the toolkit says while
# it starts, and its failures where a display is there.
#   startup.sh <game> <Qt's plugin folder> <scenario>
# Scenarios:
#   messages  no display server needed (X11 asked for first, then the offscreen
#             platform): what the toolkit says at start, held back until it has
#             started, then on stderr in the order it was said; made fatal
#             (QT_FATAL_WARNINGS), told before the abort
#   plugin    an X display that opens, and Qt's xcb plugin found but not
#             loadable (a library it needs is missing): Qt's own words and its
#             abort, no line of ours
# Exit code 77: a tool this needs is not installed.
set -u
game=$1
plugins=$2
scenario=$3
case $scenario in
messages) ;;
plugin)
  command -v Xvfb >/dev/null 2>&1 || { echo "Xvfb is not installed"; exit 77; } ;;
*) echo "unknown scenario $scenario"; exit 2 ;;
esac
[ -d "$plugins/platforms" ] || { echo "no Qt platform plugins in $plugins"; exit 2; }
dir=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; rm -rf "$dir"; }
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
ulimit -c 0  # the aborts asked for leave no core
mkdir -m 700 "$dir/runtime"
# The game as a player starts it: no platform chosen, the toolkit's own words
# all shown, a UTF-8 locale (Qt 6.8 warns of any other).
run() {  # environment settings, then what to run
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u QT_LOGGING_RULES -u QT_FATAL_WARNINGS \
    LC_ALL=C.UTF-8 XDG_RUNTIME_DIR="$dir/runtime" "$@"
}
# The same to its end, stderr to a file: bash's own line of the abort is not shown.
run_to_end() {  # stderr's file, then as run
  local err=$1
  shift
  (run timeout 20 env "$@" 2>"$err" >/dev/null; exit $?) 2>/dev/null
}
# A display number no server has: the free one above every display in use.
free=60999
while [ -e "/tmp/.X11-unix/X$free" ]; do free=$((free + 1)); done

# A copy of the game whose toolkit finds its plugins in a folder of the copy's
# own (qt.conf beside the program): Qt's, each platform plugin named left out
# (-name) or made unloadable by a library it needs that is not there (+name).
copy_of_game() {  # folder, then -name or +name...
  local to=$1 f
  shift
  mkdir -p "$to/plugins/platforms"
  cp "$game" "$to/memorygame"
  printf '[Paths]\nPlugins = %s\n' "$to/plugins" >"$to/qt.conf"
  for f in "$plugins"/*; do
    [ "$(basename "$f")" = platforms ] || ln -s "$f" "$to/plugins/"
  done
  for f in "$plugins"/platforms/*.so; do
    ln -s "$f" "$to/plugins/platforms/"
  done
  local change name
  for change in "$@"; do
    name=${change#?}
    case $change in
    -*) rm -f "$to/plugins/platforms/libq$name"*.so ;;
    +*)
      # Its first needed library renamed, to the byte as long.
      rm -f "$to/plugins/platforms/libq$name.so"
      local needed
      needed=$(LC_ALL=C readelf -d "$plugins/platforms/libq$name.so" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | head -n 1)
      perl -0777 -pe "s/\Q$needed\E\0/${needed%?}X\0/" "$plugins/platforms/libq$name.so" \
        >"$to/plugins/platforms/libq$name.so"
      cmp -s "$plugins/platforms/libq$name.so" "$to/plugins/platforms/libq$name.so" &&
        { echo "could not rename $needed in libq$name.so"; exit 1; } ;;
    esac
  done
}

# Qt's abort after its own words, with no line of ours among them.
toolkits_abort() {  # what, exit code, stderr's file, then what Qt's words hold
  local what=$1 rc=$2 err=$3 word ok=yes
  shift 3
  [ "$rc" -eq 134 ] || ok=no
  for word in "$@"; do grep -q -F -- "$word" "$err" || ok=no; done
  grep -q '^memorygame:' "$err" && ok=no
  if [ $ok = yes ]; then
    pass "$what: Qt's own words, then its abort (exit code $rc)"
  else
    fail "$what: exit code $rc (expected 134, Qt's abort), stderr:"
    sed 's/^/    /' "$err"
    echo "  expected Qt's words: $*, and no line of ours"
  fi
}

case $scenario in
messages)
  # xcb cannot connect, Qt says so twice and starts offscreen: both lines on
  # stderr once it has started, in their order.
  run DISPLAY=:$free QT_QPA_PLATFORM="xcb;offscreen" "$game" 2>"$dir/held.err" >/dev/null &
  game_pid=$!
  pids+=("$game_pid")
  i=0
  until [ "$(grep -c . "$dir/held.err")" -ge 2 ] || ! kill -0 "$game_pid" 2>/dev/null || [ $i -ge 200 ]; do
    sleep 0.1; i=$((i + 1))
  done
  first=$(grep -n -F ":$free" "$dir/held.err" | head -n 1 | cut -d: -f1)
  second=$(grep -n -F '"xcb"' "$dir/held.err" | head -n 1 | cut -d: -f1)
  if kill -0 "$game_pid" 2>/dev/null && [ -n "$first" ] && [ -n "$second" ] && [ "$first" -lt "$second" ]; then
    pass "started, what Qt said while it started is on stderr in its order: $(tr '\n' '|' <"$dir/held.err")"
  else
    fail "what Qt said while it started (of the display :$free, then of the plugin \"xcb\"), stderr:"
    sed 's/^/    /' "$dir/held.err"
    kill -0 "$game_pid" 2>/dev/null || echo "  and the game has ended"
  fi
  kill "$game_pid" 2>/dev/null
  wait "$game_pid" 2>/dev/null

  # The first warning ends the program: it is told before the abort.
  run_to_end "$dir/fatal.err" DISPLAY=:$free QT_QPA_PLATFORM="xcb;offscreen" QT_FATAL_WARNINGS=1 "$game"
  toolkits_abort "a warning made fatal" $? "$dir/fatal.err" ":$free"
  ;;
plugin)
  # shellcheck source=xdesktop.sh
  . "$(dirname "$0")/xdesktop.sh"
  start_x
  copy_of_game "$dir/broken" +xcb
  run_to_end "$dir/plugin.err" DISPLAY="$DISPLAY" "$dir/broken/memorygame"
  toolkits_abort "the xcb plugin not loadable, the display $DISPLAY there" $? "$dir/plugin.err" \
    '"xcb"' "no Qt platform plugin could be initialized"
  ;;
esac
[ $failures -eq 0 ]
