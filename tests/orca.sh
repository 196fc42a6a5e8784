#!/bin/bash
# A real screen reader plays a whole game: Orca, headless on an X server of
# its own (Xvfb, openbox), with its own session bus, accessibility bus,
# preferences and debug file, from which orca_game.py reads what it says.
#   orca.sh <game> <xtool> <the Qt version the game is built with>
# Where the game can say a turn without the focus (Qt 6.8) and Orca speaks it
# (tried with Orca 48), the player waits to hear each face; elsewhere it asks
# Orca to read the card after each click.
# Exit code 77: a tool this needs is not installed.
set -u
game=$1
xtool=$2
qt=$3
launcher=/usr/libexec/at-spi-bus-launcher
for tool in Xvfb xdotool openbox tint2 dbus-daemon /usr/bin/orca "$launcher"; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed"; exit 77; }
done
/usr/bin/python3 -c "import pyatspi" 2>/dev/null || { echo "python3-pyatspi is not installed"; exit 77; }
dir=$(mktemp -d)
# shellcheck source=xdesktop.sh
. "$(dirname "$0")/xdesktop.sh"
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; rm -rf "$dir"; }
trap cleanup EXIT

# The player's folders in the test's own; the game's own pictures.
export HOME=$dir/home XDG_CONFIG_HOME=$dir/config XDG_DATA_HOME=$dir/data XDG_CACHE_HOME=$dir/cache \
  XDG_RUNTIME_DIR=$dir/runtime
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" "$dir/orca"
chmod 700 "$XDG_RUNTIME_DIR"
start_x bottom
# A session bus of its own, and on it the accessibility bus.
DBUS_SESSION_BUS_ADDRESS=$(dbus-daemon --session --fork --print-address=1 --print-pid=3 3>"$dir/dbus.pid" | head -n 1)
export DBUS_SESSION_BUS_ADDRESS
pids+=("$(cat "$dir/dbus.pid")")
"$launcher" --launch-immediately >"$dir/launcher.log" 2>&1 &
pids+=($!)

orca_version=$(/usr/bin/orca --version 2>/dev/null | grep -o '[0-9][0-9]*\.[0-9]' | head -n 1 | cut -d. -f1)
qt_minor=$(echo "$qt" | cut -d. -f1-2)
mode=asked
if [ "${orca_version:-0}" -ge 48 ] && [ "$(printf '%s\n' 6.8 "$qt_minor" | sort -V | head -n 1)" = 6.8 ]; then
  mode=announced
fi
echo "Orca $orca_version, Qt $qt: the faces are $mode"

# Orca as its own program starts it, with three differences: its debug file is
# written line by line (Orca 43 keeps its last lines until it exits), it runs
# beside another Orca of the same user (another run of the suite), and its
# click is taken to have landed: Orca 43 reads the pointer back, and where that
# read or the click itself lags (GTK's XInput 2 on Xvfb, which
# GDK_CORE_DEVICE_EVENTS avoids; a loaded machine) it clicks twice more and
# presses the card besides. Its speech goes nowhere (no speech server is
# started), but every "SPEECH OUTPUT" is in the debug file.
GDK_CORE_DEVICE_EVENTS=1 SPEECHD_CMD=/bin/false SPEECHD_ADDRESS=unix_socket:$dir/no-speech-server \
  /usr/bin/python3 - -u "$dir/orca" --debug-file "$dir/orca.debug" >"$dir/orca.log" 2>&1 <<'EOF' &
import builtins, importlib.machinery, importlib.util, sys
loader = importlib.machinery.SourceFileLoader("orca_launcher", "/usr/bin/orca")
launcher = importlib.util.module_from_spec(importlib.util.spec_from_loader("orca_launcher", loader))
loader.exec_module(launcher)
launcher.open = lambda name, mode="r": builtins.open(name, mode, buffering=1, encoding="utf-8")
launcher.otherOrcas = lambda: []
sys.argv[0] = "orca"
try:
    from orca import eventsynthesizer
    made = eventsynthesizer._generateMouseEvent
    def landed(x, y, event):
        made(x, y, event)
        return True
    eventsynthesizer._generateMouseEvent = landed
except (ImportError, AttributeError):
    pass  # an Orca that does not look
sys.exit(launcher.main())
EOF
orca_pid=$!
pids+=("$orca_pid")
i=0
until grep -q "Screen reader on" "$dir/orca.debug" 2>/dev/null || [ $i -ge 600 ] || ! kill -0 "$orca_pid" 2>/dev/null; do
  sleep 0.1; i=$((i + 1))
done
grep -q "Screen reader on" "$dir/orca.debug" 2>/dev/null || { echo "Orca did not start"; cat "$dir/orca.log"; exit 1; }

QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb "$game" 2>"$dir/game.err" &
game_pid=$!
pids+=("$game_pid")
/usr/bin/python3 "$(dirname "$0")/orca_game.py" "$dir/orca.debug" "$mode"
result=$?
win=$("$xtool" find Form1 10) && "$xtool" close "$win"
i=0
while kill -0 "$game_pid" 2>/dev/null && [ $i -lt 200 ]; do sleep 0.1; i=$((i + 1)); done
if kill -0 "$game_pid" 2>/dev/null; then
  echo "FAIL: the game did not end when its window was closed"
  kill -9 "$game_pid"
  result=1
fi
wait "$game_pid"
rc=$?
[ $rc -eq 0 ] || [ $result -ne 0 ] || { echo "FAIL: the game ended with $rc"; cat "$dir/game.err"; result=1; }
exit $result
