#!/bin/sh
# Runs a Windows program under Wine (Debian's wine64) in a prefix of its own,
# made on first use in the build folder: WINEPREFIX when it is set, else
# wine-prefix beside the program's folder. The prefix's Wine server is started
# afresh, on this run's display, and ended after it.
#   wine.sh <program.exe> [arguments...]
set -u
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
[ -x "$wine" ] || { echo "wine64 is not installed"; exit 77; }
server=$(dirname "$wine")/wineserver
[ -x "$server" ] || server=$(command -v wineserver64 || command -v wineserver)
: "${WINEPREFIX:=$(cd "$(dirname "$1")/.." && pwd)/wine-prefix}"
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
"$server" -k 2>/dev/null

# With MEMORYGAME_DPI set, a new prefix's screen has that many pixels per inch
# (Wine does not scale a program for it, as Windows 7 at 125% did not).
# A prefix is made whole or not at all: it counts as made once wineboot and
# the settings are through and its system files are there (wineboot writes
# system.reg early, and a busy machine can stop it half way).
complete=$WINEPREFIX/.made-by-wine.sh
make_prefix() {
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  log=$WINEPREFIX.log
  "$wine" wineboot -i >"$log" 2>&1
  # The window manager frames nothing of Wine's: a window's outer rectangle is
  # the program's own, as on Windows, and X11 measures that.
  printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\r\n"Decorated"="N"\r\n' >"$WINEPREFIX/decorated.reg"
  "$wine" regedit /S "$WINEPREFIX/decorated.reg" >>"$log" 2>&1
  if [ -n "${MEMORYGAME_DPI:-}" ]; then
    "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$MEMORYGAME_DPI" /f >>"$log" 2>&1
  fi
  "$server" -w
  for f in system.reg user.reg drive_c/windows/system32/cmd.exe drive_c/windows/system32/kernel32.dll; do
    [ -s "$WINEPREFIX/$f" ] || { echo "wine.sh: the new prefix has no $f"; return 1; }
  done
  grep -q '"Decorated"="N"' "$WINEPREFIX/user.reg" || { echo "wine.sh: the new prefix lacks its settings"; return 1; }
  if [ -n "${MEMORYGAME_DPI:-}" ]; then
    grep -qi "\"LogPixels\"=dword:$(printf '%08x' "$MEMORYGAME_DPI")" "$WINEPREFIX/user.reg" ||
      { echo "wine.sh: the new prefix lacks its density"; return 1; }
  fi
  touch "$complete"
  rm -f "$log"
}
if [ ! -f "$complete" ]; then
  make_prefix || make_prefix || {
    echo "wine.sh: no Wine prefix could be made in $WINEPREFIX; wineboot said:"
    cat "$WINEPREFIX.log"
    exit 1
  }
fi
"$wine" "$@"
rc=$?
"$server" -k 2>/dev/null
[ $rc -eq 0 ] || echo "wine.sh: $(basename "$1") ended with exit code $rc"
exit $rc
