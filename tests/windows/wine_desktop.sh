# For the tests that run Windows programs under Wine on a desktop of their own:
# the tools they need, a scratch folder ($dir) with a Wine prefix of its own,
# the desktop (../xdesktop.sh), pass and fail, and the cleaning up. Sourced;
# exits 77 when a tool is not installed.
for tool in Xvfb xdotool openbox tint2 "$@"; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed"; exit 77; }
done
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
[ -x "$wine" ] || { echo "wine64 is not installed"; exit 77; }
server=$(dirname "$wine")/wineserver
dir=$(mktemp -d)
# shellcheck source=../xdesktop.sh
. "$(dirname "${BASH_SOURCE[0]}")/../xdesktop.sh"
export WINEPREFIX=$dir/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  "$server" -k 2>/dev/null
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
# The prefix, made as the tests' runner makes one.
make_prefix() {
  "$(dirname "${BASH_SOURCE[0]}")/wine.sh" cmd /c exit 0 || { echo "no Wine prefix"; exit 1; }
}
