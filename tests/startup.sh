#!/bin/bash
# The real program's start, as a player meets it: the window system it takes,
# what the toolkit says while it starts, and its failures where a display is
# there.
#   startup.sh <game> <Qt's plugin folder> <scenario>
# Scenarios:
#   messages  no display server needed (X11 asked for first, then the offscreen
#             platform): what the toolkit says at start, held back until it has
#             started, then on stderr in the order it was said; made fatal
#             (QT_FATAL_WARNINGS), told before the abort
#   plugin    an X display that opens, and Qt's xcb plugin found but not
#             loadable (a library it needs is missing): Qt's own words and its
#             abort, no line of ours
#   wayland   sway without XWayland (run as an unprivileged user, as it refuses
#             root): the window shown natively, asked to be maximized and filling
#             the place sway gives it, and closed by sway with exit code 0; the
#             same beside a DISPLAY no server has, with what Qt said of it; Qt's
#             Wayland plugin missing: Qt's own words and its abort
# Exit code 77: a tool this needs is not installed.
set -u
game=$1
plugins=$2
scenario=$3
case $scenario in
messages) ;;
plugin)
  command -v Xvfb >/dev/null 2>&1 || { echo "Xvfb is not installed"; exit 77; } ;;
wayland)
  for tool in sway swaymsg python3; do
    command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed"; exit 77; }
  done
  ls "$plugins"/platforms/libqwayland-*.so >/dev/null 2>&1 ||
    { echo "Qt's Wayland platform is not installed (qt6-wayland)"; exit 77; } ;;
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
wayland)
  # sway's own folder (its sockets), which the game reaches by the path.
  sway_dir=$dir/sway
  mkdir -m 700 "$sway_dir"
  printf 'xwayland disable\n' >"$sway_dir/config"
  chmod 644 "$sway_dir/config"
  as=()
  if [ "$(id -u)" -eq 0 ]; then
    # sway refuses root: nobody (a user every system has) runs it.
    chmod 711 "$dir"
    chown 65534:65534 "$sway_dir"
    as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  fi
  env -i PATH="$PATH" HOME="$sway_dir" XDG_RUNTIME_DIR="$sway_dir" WLR_BACKENDS=headless \
    WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman "${as[@]}" sway -c "$sway_dir/config" >"$dir/sway.log" 2>&1 &
  pids+=($!)
  i=0
  until SWAYSOCK=$(ls "$sway_dir"/sway-ipc.*.sock 2>/dev/null | head -n 1) && [ -n "$SWAYSOCK" ] &&
    SWAYSOCK=$SWAYSOCK swaymsg -t get_version >/dev/null 2>&1 || [ $i -ge 200 ]; do sleep 0.1; i=$((i + 1)); done
  export SWAYSOCK
  socket=$(ls "$sway_dir"/wayland-* 2>/dev/null | grep -v '\.lock$' | head -n 1)
  [ -n "$SWAYSOCK" ] && [ -n "$socket" ] || { echo "sway did not start"; cat "$dir/sway.log"; exit 1; }

  # The game's window as sway has it, and as the game asked for it: one line,
  # "shell visible title WxH(window) WxH(its tile, with the title bar) WxH(the
  # workspace) maximized-asked WxH(the game's last window geometry)".
  seen() {  # the game's protocol log
    swaymsg -t get_tree | python3 -c '
import json, re, sys
log = open(sys.argv[1], errors="replace").read()
maximized = "yes" if re.search(r"xdg_toplevel[@#]\d+\.set_maximized\(\)", log) else "no"
geometry = re.findall(r"xdg_surface[@#]\d+\.set_window_geometry\(-?\d+, -?\d+, (\d+), (\d+)\)", log)
asked = "x".join(geometry[-1]) if geometry else "none"
def walk(node, workspace):
    if node["type"] == "workspace":
        workspace = node
    if node.get("app_id") == "io.github.memorygame.memorygame":
        r, d, w = node["rect"], node["deco_rect"], node["window_rect"]
        print(node.get("shell"), node.get("visible"), node.get("name"), "%dx%d" % (w["width"], w["height"]),
              "%dx%d" % (r["width"], r["height"] + d["height"]),
              "%dx%d" % (workspace["rect"]["width"], workspace["rect"]["height"]), maximized, asked)
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child, workspace)
walk(json.load(sys.stdin), None)' "$1"
  }
  shown_natively() {  # what, then environment settings
    local what=$1 line shell visible name window tile workspace maximized asked
    shift
    # Under the sanitizers, stacks unwound in full, so that the leak check can
    # tell Mesa's own by name.
    run WAYLAND_DISPLAY="$socket" WAYLAND_DEBUG=client ASAN_OPTIONS="${ASAN_OPTIONS:-}:fast_unwind_on_malloc=0" \
      "$@" "$game" 2>"$dir/game.err" >/dev/null &
    game_pid=$!
    pids+=("$game_pid")
    # Until sway has shown it and the game has taken the size sway gave it.
    i=0
    while :; do
      line=$(seen "$dir/game.err")
      read -r shell visible name window tile workspace maximized asked <<<"$line"
      [ -n "$window" ] && [ "$window" = "$asked" ] && break
      kill -0 "$game_pid" 2>/dev/null && [ $i -lt 200 ] || break
      sleep 0.1; i=$((i + 1))
    done
    if [ "$shell $visible $name" = "xdg_shell True Form1" ] && [ "$window" = "$asked" ] &&
      [ "$tile" = "$workspace" ] && [ "$maximized" = yes ]; then
      pass "$what: shown natively (xdg_shell), asked to be maximized, $window in sway's tile of its whole workspace"
    else
      fail "$what: as sway has it: ${line:-no window}"
      grep -v '^\[' "$dir/game.err" | sed 's/^/    /'
    fi
    swaymsg "[app_id=io.github.memorygame.memorygame] kill" >/dev/null
    i=0
    while kill -0 "$game_pid" 2>/dev/null && [ $i -lt 200 ]; do sleep 0.1; i=$((i + 1)); done
    kill -9 "$game_pid" 2>/dev/null
    wait "$game_pid"
    local rc=$?
    if [ $rc -eq 0 ]; then
      pass "$what: closed by sway, exit code 0"
    else
      fail "$what: closed by sway, exit code $rc"
      grep -v "^\[" "$dir/game.err" | sed "s/^/    /"
    fi
  }
  shown_natively "on sway without XWayland"
  shown_natively "beside a DISPLAY no server has" DISPLAY=:$free
  grep -v '^memorygame:' "$dir/game.err" | grep -q -F ":$free" && pass "what Qt said of the display :$free is on stderr" ||
    fail "nothing from Qt on stderr of the display :$free"

  copy_of_game "$dir/no-wayland" -wayland
  run_to_end "$dir/plugin.err" WAYLAND_DISPLAY="$socket" "$dir/no-wayland/memorygame"
  toolkits_abort "Qt's Wayland plugin missing, sway there" $? "$dir/plugin.err" '"wayland"' \
    "no Qt platform plugin could be initialized"
  ;;
esac
[ $failures -eq 0 ]
