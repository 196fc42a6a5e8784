#!/bin/bash
# The Windows installer: built with CPack's NSIS generator, run silently (/S)
# under Wine in a prefix of its own, the installed game started from where it
# was installed, then uninstalled.
#   installer.sh <build folder> <xtool>
set -u
build=$1
xtool=$2
for tool in makensis Xvfb xdotool openbox tint2; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed"; exit 77; }
done
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
[ -x "$wine" ] || { echo "wine64 is not installed"; exit 77; }
server=$(dirname "$wine")/wineserver
dir=$(mktemp -d)
# shellcheck source=../xdesktop.sh
. "$(dirname "$0")/../xdesktop.sh"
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

cd "$build" || exit 1
rm -f memorygame-*-win64.exe
cpack -G NSIS >"$dir/cpack.log" 2>&1 || { cat "$dir/cpack.log"; exit 1; }
installer=$(ls "$build"/memorygame-*-win64.exe)
pass "built $(basename "$installer") ($(stat -c %s "$installer") bytes)"

start_x bottom
"$(dirname "$0")/wine.sh" cmd /c exit 0 >/dev/null 2>&1
c=$WINEPREFIX/drive_c
# A picture of the player's own is there already: it stays as it is.
mkdir -p "$c/imagens"
echo "the player's own" >"$c/imagens/images (3).bmp"

"$wine" "$installer" /S
"$server" -w
program="$c/Program Files/Memory Game/memorygame.exe"
[ -f "$program" ] && pass "installed: C:\\Program Files\\Memory Game\\memorygame.exe" || fail "no program where it was installed"
menu=$(find "$c" -path "*Start Menu*" -name "Memory Game.lnk" | head -n 1)
[ -n "$menu" ] && pass "a Start menu entry: ${menu#"$c"/}" || fail "no Start menu entry"
for name in "imagem.bmp" "images (1).bmp" "images (2).bmp" "images (4).bmp" "images (5).bmp" "images (6).bmp"; do
  cmp -s "$c/imagens/$name" "$build/share/memorygame/drive_c/imagens/$name" || fail "C:\\imagens\\$name is not the game's picture"
done
[ "$(cat "$c/imagens/images (3).bmp")" = "the player's own" ] && pass "the game's pictures in C:\\imagens\\, the player's own kept" ||
  fail "the player's picture was replaced"

# The installed game, started from where it was installed.
cp "$build/share/memorygame/drive_c/imagens/images (3).bmp" "$c/imagens/images (3).bmp"
"$wine" 'C:\Program Files\Memory Game\memorygame.exe' &
game=$!
pids+=("$game")
if win=$("$xtool" find Form1 60); then
  pass "the installed game opens its window"
  sleep 1
  "$xtool" close "$win"
else
  fail "the installed game opened no window"
  kill "$game"
fi
wait "$game"; rc=$?
[ $rc = 0 ] && pass "closed: exit code 0" || fail "closed: exit code $rc"

"$wine" 'C:\Program Files\Memory Game\Uninstall.exe' /S
"$server" -w
[ ! -e "$program" ] && pass "uninstalled: the program is gone" || fail "the program is still there"
[ -z "$(find "$c" -path "*Start Menu*" -name "Memory Game.lnk")" ] && pass "the Start menu entry is gone" ||
  fail "the Start menu entry is still there"
[ -f "$c/imagens/imagem.bmp" ] && [ -f "$c/imagens/images (6).bmp" ] && pass "the pictures stay" ||
  fail "the pictures were removed"
[ $failures -eq 0 ]
