# A desktop of its own for a test: an X server (Xvfb), and unless bare a window
# manager and a panel (tint2) that takes an edge of the screen, so that the
# work area is smaller than the screen. Sourced by the tests:
#   start_x [bottom|top|none]  exports DISPLAY; sets wm (and wm_pid); needs $dir and $xtool;
#                              none: a window manager but no panel
#   stop_x
#   start_wm [replacing]    starts $desktop_wm (sets wm_pid), in place of the one that runs
#   desktop_missing         what the chosen desktop needs that is not installed (empty: nothing)
# Chosen by the caller beforehand, or from the environment:
#   DESKTOP_WM        the window manager: openbox (the default), xfwm4, mutter or kwin
#   DESKTOP_SIZE      the screen's size, 1024x768 by default
#   DESKTOP_MONITORS  its monitors, "[*]WxH+X+Y ..." (* the primary), as a desktop
#                     with several has them (the screen as large as they need);
#                     by default the screen is the one monitor
# Processes started are listed in pids (the caller kills what is left).
pids=()
desktop_wm=${DESKTOP_WM:-openbox}
desktop_monitors=${DESKTOP_MONITORS:-}
desktop_size=${DESKTOP_SIZE:-1024x768}

wm_program() {
  case $desktop_wm in
  kwin) echo kwin_x11 ;;
  *) echo "$desktop_wm" ;;
  esac
}
desktop_missing() {
  local tool
  for tool in "$(wm_program)" tint2; do
    command -v "$tool" >/dev/null 2>&1 || { echo "$tool"; return; }
  done
  # xfwm4 and GNOME's frames keep their settings behind a session bus.
  case $desktop_wm in xfwm4|mutter)
    command -v dbus-daemon >/dev/null 2>&1 || echo dbus-daemon ;;
  esac
}

start_x() {
  local size=$desktop_size monitor w h x y right=0 bottom=0
  for monitor in $desktop_monitors; do
    IFS='x+' read -r w h x y <<<"${monitor#\*}"
    [ $((x + w)) -gt $right ] && right=$((x + w))
    [ $((y + h)) -gt $bottom ] && bottom=$((y + h))
  done
  [ -n "$desktop_monitors" ] && size=${right}x${bottom}
  # -noreset: what is set on the server (its monitors) outlives its clients.
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/xvfb.log" &
  xvfb=$!
  pids+=("$xvfb")
  local i=0
  while [ ! -s "$dir/display" ] && [ $i -lt 200 ]; do sleep 0.1; i=$((i + 1)); done
  [ -s "$dir/display" ] || { echo "Xvfb did not start"; cat "$dir/xvfb.log"; exit 1; }
  DISPLAY=:$(cat "$dir/display")
  export DISPLAY
  rm -f "$dir/display"
  unset WAYLAND_DISPLAY
  if [ -n "$desktop_monitors" ]; then
    # shellcheck disable=SC2086
    "$xtool" monitors $desktop_monitors || { echo "no monitors $desktop_monitors"; exit 1; }
  fi
  wm=${1:-}
  [ -n "$wm" ] || return 0
  start_wm
  [ "$1" = none ] && return 0
  cat >"$dir/tint2rc" <<RC
panel_items = T
panel_position = $1 center horizontal
panel_size = 100% 40
strut_policy = follow_size
taskbar_mode = single_desktop
task_text = 1
RC
  tint2 -c "$dir/tint2rc" >"$dir/tint2.log" 2>&1 &
  pids+=($!)
  # Until the panel's strut is in the work area.
  local screen
  screen=$("$xtool" screen)
  i=0
  while [ "$("$xtool" workarea)" = "$screen" ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i + 1)); done
}
stop_x() { kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; }

# The window manager $desktop_wm on the X server, until it has announced itself
# (wm_pid: its process); `replacing`: another runs, which it takes over from.
start_wm() {
  local old=0 replacing=""
  if [ "${1:-}" = replacing ]; then
    old=$("$xtool" wm-window)
    replacing=--replace
  fi
  # The desktop's settings and caches in the test's own folder.
  mkdir -p "$dir/config" "$dir/cache"
  # A session bus of its own for all but openbox, as their desktops have one.
  if [ "$desktop_wm" != openbox ] && [ -z "${desktop_bus:-}" ] && command -v dbus-daemon >/dev/null 2>&1; then
    desktop_bus=$(XDG_CONFIG_HOME=$dir/config dbus-daemon --session --fork --print-address=1 --print-pid=3 \
      3>"$dir/bus.pid" | head -n 1)
    pids+=("$(cat "$dir/bus.pid")")
  fi
  (
    export XDG_CONFIG_HOME=$dir/config XDG_CACHE_HOME=$dir/cache
    [ -n "${desktop_bus:-}" ] && export DBUS_SESSION_BUS_ADDRESS=$desktop_bus
    # shellcheck disable=SC2086
    case $desktop_wm in
    openbox) exec openbox $replacing ;;
    xfwm4) exec xfwm4 --compositor=off $replacing ;;
    mutter) LIBGL_ALWAYS_SOFTWARE=1 exec mutter --x11 --replace --sm-disable ;;
    kwin) KWIN_COMPOSE=N exec kwin_x11 --replace ;;
    esac
  ) >>"$dir/wm.log" 2>&1 &
  wm_pid=$!
  pids+=("$wm_pid")
  "$xtool" wm 30 "$old" || { echo "$desktop_wm did not start"; cat "$dir/wm.log"; exit 1; }
}
