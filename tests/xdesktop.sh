# A desktop of its own for a test: an X server (Xvfb), and unless bare a window
# manager (openbox) and a panel (tint2) that takes an edge of the screen, so
# that the work area is smaller than the screen. Sourced by the tests:
#   start_x [bottom|top]    exports DISPLAY; sets wm (and wm_pid); needs $dir and $xtool
#   stop_x
# Processes started are listed in pids (the caller kills what is left).
pids=()
start_x() {
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
  xvfb=$!
  pids+=("$xvfb")
  local i=0
  while [ ! -s "$dir/display" ] && [ $i -lt 200 ]; do sleep 0.1; i=$((i + 1)); done
  [ -s "$dir/display" ] || { echo "Xvfb did not start"; cat "$dir/xvfb.log"; exit 1; }
  DISPLAY=:$(cat "$dir/display")
  export DISPLAY
  rm -f "$dir/display"
  unset WAYLAND_DISPLAY
  wm=${1:-}
  if [ -n "$wm" ]; then
    openbox >"$dir/openbox.log" 2>&1 &
    wm_pid=$!
    pids+=("$wm_pid")
    cat >"$dir/tint2rc" <<RC
panel_items = T
panel_position = $1 center horizontal
panel_size = 100% 40
strut_policy = follow_size
taskbar_mode = single_desktop
task_text = 1
RC
    "$xtool" wm 20 || { echo "openbox did not start"; cat "$dir/openbox.log"; exit 1; }
    tint2 -c "$dir/tint2rc" >"$dir/tint2.log" 2>&1 &
    pids+=($!)
    # Until the panel's strut is in the work area.
    i=0
    while [ "$("$xtool" workarea | cut -d" " -f4)" = 768 ] && [ $i -lt 200 ]; do sleep 0.1; i=$((i + 1)); done
  fi
}
stop_x() { kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; }
