#!/bin/bash
# The Windows installer: built with CPack's NSIS generator, run silently (/S)
# under Wine in a prefix of its own, the installed game started from where it
# was installed, then uninstalled.
#   installer.sh <build folder> <xtool>
set -u
build=$1
xtool=$2
# shellcheck source=wine_desktop.sh
. "$(dirname "$0")/wine_desktop.sh" makensis

cd "$build" || exit 1
rm -f memorygame-*-win64.exe
cpack -G NSIS >"$dir/cpack.log" 2>&1 || { cat "$dir/cpack.log"; exit 1; }
installer=$(ls "$build"/memorygame-*-win64.exe)
pass "built $(basename "$installer") ($(stat -c %s "$installer") bytes)"

# No time of the build in it: built again after its files have been touched,
# the same to the byte; the program's header carries the source's time.
cp "$installer" "$dir/first.exe"
find "$build/bin" "$build/share" -type f -exec touch -d "@$(($(date +%s) - 86400))" {} +
cpack -G NSIS >"$dir/cpack.log" 2>&1 || { cat "$dir/cpack.log"; exit 1; }
cmp -s "$dir/first.exe" "$installer" && pass "built again, the installer is the same to the byte" ||
  fail "built again, the installer differs: it carries a time of its build"
source=$(cd "$(dirname "$0")/../.." && pwd)
when=${SOURCE_DATE_EPOCH:-$(git -C "$source" log -1 --format=%ct 2>/dev/null)}
pe=$(od -An -tu4 -j60 -N4 "$build/bin/memorygame.exe" | tr -d ' ')
stamp=$(od -An -tu4 -j$((pe + 8)) -N4 "$build/bin/memorygame.exe" | tr -d ' ')
if [ -z "$when" ]; then
  echo "no git and no SOURCE_DATE_EPOCH: the program's time stamp ($stamp) is not checked"
elif [ "$stamp" = "$when" ]; then
  pass "the program's header carries the source's time ($stamp)"
else
  fail "the program's header carries $stamp, the source's time is $when"
fi

start_x bottom
make_prefix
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
