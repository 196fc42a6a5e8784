#!/bin/bash
# The Windows program as a player meets it, under Wine on a desktop of its own
# (Xvfb, openbox, a tint2 panel: the work area is smaller than the screen),
# driven with X11 input and measured from outside; what only Windows can tell
# (a box's texts, a window's show state) is asked of wintool.exe.
#   smoke_wine.sh <memorygame.exe> <wintool.exe> <xtool>
# Exit code 77: a tool this needs is not installed.
set -u
exe=$1
wintool=$2
xtool=$3
# shellcheck source=wine_desktop.sh
. "$(dirname "$0")/wine_desktop.sh"
# shellcheck source=../cards.sh
. "$(dirname "$0")/../cards.sh"

start_x bottom
make_prefix
win_tool() { "$wine" "$wintool" "$@" 2>/dev/null | tr -d '\r'; }

# The pictures, each of one colour, in C:\imagens\.
pictures=$WINEPREFIX/drive_c/imagens
put_pictures "$pictures"

start_game() {
  "$wine" "$exe" 2>"$dir/game.err" &
  game_pid=$!
  pids+=("$game_pid")
  win=$("$xtool" find Form1 60) || { echo "no window Form1"; cat "$dir/game.err"; exit 1; }
  read -r client_x client_y < <(win_tool client Form1)
  # Until it has painted its face.
  local i=0
  while [ "$("$xtool" pixel $((client_x + 700)) $((client_y + 600)))" = 000000 ] && [ $i -lt 200 ]; do
    sleep 0.05; i=$((i + 1))
  done
}
end_of_game() {  # -> the game's exit code
  local i=0
  while kill -0 "$game_pid" 2>/dev/null && [ $i -lt 200 ]; do sleep 0.1; i=$((i + 1)); done
  kill -0 "$game_pid" 2>/dev/null && { echo "the game did not end"; kill -9 "$game_pid"; }
  wait "$game_pid"
}

box_texts() { "$xtool" find memorygame 10 >/dev/null && win_tool texts memorygame; }
press_ok() {
  win_tool press memorygame
  "$xtool" gone memorygame 10 || fail "the box did not close"
}

# ---- placement and layout ----------------------------------------------------
start_game
# shellcheck disable=SC2046
if "$xtool" until-frame "$win" $("$xtool" workarea) 20 >"$dir/frame"; then
  pass "the window's outer rectangle is the work area ($("$xtool" workarea))"
else
  fail "the window is at $(cat "$dir/frame"), the work area is $("$xtool" workarea)"
fi
# The panel across the top with its bevel, the button's caption at its place;
# before a deal the cards show the window's face.
px() { "$xtool" pixel $((client_x + $1)) $((client_y + $2)); }
face=$(px 700 600)
light=$(px 300 0)
shade=$(px 300 72)
[ "$light" != "$face" ] && [ "$shade" != "$face" ] && [ "$light" != "$shade" ] &&
  pass "the panel's raised bevel: $light above, $shade below, on the face $face" ||
  fail "the panel's edges: $light and $shade on $face"
ink=0
for x in $(seq 552 2 656); do
  c=$(px "$x" 234)
  [ $((0x${c:0:2} < 0x60 && 0x${c:2:2} < 0x60 && 0x${c:4:2} < 0x60)) = 1 ] && ink=$((ink + 1))
done
[ $ink -ge 5 ] && pass "the button's caption is drawn dark ($ink dark points across it)" || fail "no caption on the button ($ink)"
empty=0
for n in 1 2 3 4 5 6 7 8 9 10 11 12; do [ "$(face_of $n)" = "?$face" ] && empty=$((empty + 1)); done
[ $empty = 12 ] && pass "before a deal the twelve cards show the window" || fail "before a deal $empty cards show the window"
new_game
count_backs() {
  backs=0
  for n in 1 2 3 4 5 6 7 8 9 10 11 12; do [ "$(face_of $n)" = 0 ] && backs=$((backs + 1)); done
  [ $backs = 12 ]
}
i=0
until count_backs || [ $i -ge 100 ]; do sleep 0.1; i=$((i + 1)); done
[ $backs = 12 ] && pass "New Game shows the back on all twelve cards" || fail "New Game: $backs cards show the back"

# ---- turning cards: a mismatch turned back at the tick -----------------------------
show_a_mismatch
n=$mismatch
a=$(face_of $((n - 1)))
b=$(face_of $n)
if [ $n != 0 ] && [ "$a" != 0 ] && [ "$b" != 0 ] && [ "$a" != "$b" ]; then
  pass "two cards turned: faces $a and $b"
  i=0
  while { [ "$(face_of $((n - 1)))" != 0 ] || [ "$(face_of $n)" != 0 ]; } && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
  [ "$(face_of $((n - 1)))" = 0 ] && [ "$(face_of $n)" = 0 ] && pass "turned face down at the tick" ||
    fail "after the tick: $(face_of $((n - 1))) and $(face_of $n)"
else
  fail "no two cards that differ were turned (card $n: $a and $b)"
fi

# ---- to the win ---------------------------------------------------------------
new_game
play_to_win
box_texts >"$dir/box"
if [ "$(head -n 1 "$dir/box")" = memorygame ] && grep -qx 'PARABÉNS, vc venceu!!!!' "$dir/box" && grep -qx OK "$dir/box"; then
  pass "the win box: caption memorygame, \"PARABÉNS, vc venceu!!!!\", OK"
else
  fail "the win box: $(tr '\n' '|' <"$dir/box")"
fi
press_ok

# ---- failures -----------------------------------------------------------------------
rm "$pictures/imagem.bmp"
new_game
want="Cannot open file \"C:\\imagens\\imagem.bmp\". $(win_tool systext 2)."
box_texts >"$dir/box"
grep -qxF "$want" "$dir/box" && pass "a missing back picture: $want" || fail "a missing back picture: $(tr '\n' '|' <"$dir/box")"
press_ok
put_pictures "$pictures"
"$wine" "$wintool" hold 'C:\imagens\imagem.bmp' 20 >"$dir/hold" 2>/dev/null &
holder=$!
pids+=("$holder")
i=0
while ! grep -q held "$dir/hold" && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
new_game
want="Cannot open file \"C:\\imagens\\imagem.bmp\". $(win_tool systext 32)."
box_texts >"$dir/box"
grep -qxF "$want" "$dir/box" && pass "held open for writing by another program: $want" ||
  fail "held open for writing: $(tr '\n' '|' <"$dir/box")"
press_ok
kill "$holder" 2>/dev/null
"$xtool" close "$win"
end_of_game; rc=$?
[ $rc = 0 ] && pass "closed: exit code 0" || fail "closed: exit code $rc"

# ---- closed while a mismatch waits for its tick ------------------------------
start_game
new_game
show_a_mismatch
"$xtool" close "$win"
end_of_game; rc=$?
[ $rc = 0 ] && pass "closed during the turn-back wait: exit code 0" || fail "closed during the wait: exit code $rc"

# ---- the show states the process is started with -----------------------------------
# Of the launcher's show values only maximized (3) and minimized without
# activation (7) are acted on; every other opens a normal, active window.
# What this shows: the value reaches the program and each one ends in its state.
# What it cannot show: Windows also puts the value in place of the program's
# first SW_SHOWNORMAL or SW_SHOW of a window without an owner; Wine never does,
# so here a program that left that first show to chance passes as well. That
# the program puts the window right whatever its first show gave is tested in
# test_win32, which stands in for the system there.
for show in "0 normal active" "1 normal active" "2 normal active" "3 maximized active" "4 normal active" \
            "5 normal active" "6 normal active" "7 minimized inactive" "8 normal active" "9 normal active" \
            "10 normal active" "11 normal active"; do
  read -r command state active <<<"$show"
  "$wine" "$wintool" start "$command" "$exe" 2>/dev/null &
  launcher=$!
  pids+=("$launcher")
  i=0
  while got=$(win_tool state Form1) && [ "$got" != "$state $active" ] && [ $i -lt 40 ]; do sleep 0.25; i=$((i + 1)); done
  if [ "$got" = "$state $active" ]; then
    pass "started with show value $command: $got"
  else
    fail "started with show value $command: ${got:-no window shown}, not $state $active"
  fi
  win_tool close Form1 >/dev/null
  wait "$launcher"; rc=$?
  [ $rc = 0 ] || fail "started with show value $command, closed: exit code $rc"
done

[ $failures -eq 0 ]
