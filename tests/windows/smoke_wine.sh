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
for tool in Xvfb xdotool openbox tint2; do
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

start_x bottom
# A prefix of this run's own, made as the tests' runner makes one.
"$(dirname "$0")/wine.sh" cmd /c exit 0 >/dev/null 2>&1
[ -f "$WINEPREFIX/system.reg" ] || { echo "no Wine prefix"; exit 1; }
win_tool() { "$wine" "$wintool" "$@" 2>/dev/null | tr -d '\r'; }

# The pictures, each of one colour, in C:\imagens\.
pictures=$WINEPREFIX/drive_c/imagens
mkdir -p "$pictures"
back=203080
faces=(000000 e02020 20c020 2040e0 e0e020 e020e0 20e0e0)
put_pictures() {
  rm -rf "$pictures/imagem.bmp"
  "$xtool" flatbmp "$pictures/imagem.bmp" $back
  for v in 1 2 3 4 5 6; do "$xtool" flatbmp "$pictures/images ($v).bmp" "${faces[$v]}"; done
}
put_pictures

start_game() {
  "$wine" "$exe" 2>"$dir/game.err" &
  game_pid=$!
  pids+=("$game_pid")
  win=$("$xtool" find Form1 60) || { echo "no window Form1"; cat "$dir/game.err"; exit 1; }
  sleep 0.5
  read -r client_x client_y < <(win_tool client Form1)
}
end_of_game() {  # -> the game's exit code
  local i=0
  while kill -0 "$game_pid" 2>/dev/null && [ $i -lt 200 ]; do sleep 0.1; i=$((i + 1)); done
  kill -0 "$game_pid" 2>/dev/null && { echo "the game did not end"; kill -9 "$game_pid"; }
  wait "$game_pid"
}

card_left=(0 28 28 155 282 409 28 155 282 409 282 155 409)
card_top=(0 114 380 380 380 380 247 247 247 247 114 114 114)
card_at() { echo "$((client_x + ${card_left[$1]} + 60)) $((client_y + ${card_top[$1]} + 63))"; }
# shellcheck disable=SC2046
click_card() { xdotool mousemove $(card_at "$1") click 1; }
face_of() {
  local c v
  # shellcheck disable=SC2046
  c=$("$xtool" pixel $(card_at "$1"))
  [ "$c" = $back ] && { echo 0; return; }
  for v in 1 2 3 4 5 6; do [ "$c" = "${faces[$v]}" ] && { echo $v; return; }; done
  echo "?$c"
}
new_game() { xdotool mousemove $((client_x + 600)) $((client_y + 234)) click 1; sleep 0.5; }
box_texts() { win_tool texts memorygame; }
press_ok() { win_tool press memorygame; sleep 0.5; }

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
backs=0
for n in 1 2 3 4 5 6 7 8 9 10 11 12; do [ "$(face_of $n)" = 0 ] && backs=$((backs + 1)); done
[ $backs = 12 ] && pass "New Game shows the back on all twelve cards" || fail "New Game: $backs cards show the back"

# ---- turning cards: a mismatch turned back at the tick -----------------------------
click_card 1; sleep 0.2; a=$(face_of 1)
n=2
while :; do click_card $n; sleep 0.2; b=$(face_of $n); [ "$b" != "$a" ] || [ $n = 12 ] && break; n=$((n + 1)); done
if [ "$a" != 0 ] && [ "$b" != 0 ] && [ "$a" != "$b" ]; then
  pass "two cards turned: faces $a and $b"
  sleep 1.3
  [ "$(face_of 1)" = 0 ] && [ "$(face_of $n)" = 0 ] && pass "turned face down at the tick" ||
    fail "after the tick: $(face_of 1) and $(face_of $n)"
else
  fail "turning cards 1 and $n showed $a and $b"
fi

# ---- to the win ---------------------------------------------------------------
new_game
values=()
for n in 1 3 5 7 9 11; do
  click_card $n; sleep 0.2; values[$n]=$(face_of $n)
  click_card $((n + 1)); sleep 0.2; values[$((n + 1))]=$(face_of $((n + 1)))
  i=0
  while [ "${values[$n]}" != "${values[$((n + 1))]}" ] && [ "$(face_of $n)" != 0 ] && [ $i -lt 30 ]; do sleep 0.1; i=$((i + 1)); done
done
for v in 1 2 3 4 5 6; do
  a=""; b=""
  for n in 1 2 3 4 5 6 7 8 9 10 11 12; do
    [ "${values[$n]}" = "$v" ] || continue
    if [ -z "$a" ]; then a=$n; else b=$n; fi
  done
  [ -n "$a" ] && [ -n "$b" ] || { fail "value $v was not seen on two cards (${values[*]})"; break; }
  [ "$(face_of "$a")" = 0 ] || continue  # found while looking
  click_card "$a"; sleep 0.2
  click_card "$b"; sleep 0.2
done
sleep 0.5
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
put_pictures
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
for n in 1 2 3 4 5 6 7 8 9 10 11 12; do
  click_card $n; sleep 0.15
  [ $((n % 2)) = 0 ] && [ "$(face_of $n)" != 0 ] && [ "$(face_of $((n - 1)))" != "$(face_of $n)" ] && break
done
"$xtool" close "$win"
end_of_game; rc=$?
[ $rc = 0 ] && pass "closed during the turn-back wait: exit code 0" || fail "closed during the wait: exit code $rc"

# ---- the show states the process is started with -----------------------------------
for show in "3 maximized" "7 minimized inactive"; do
  read -r command state active <<<"$show"
  "$wine" "$wintool" start "$command" "$exe" 2>/dev/null &
  launcher=$!
  pids+=("$launcher")
  sleep 2
  got=$(win_tool state Form1)
  if [ "${got%% *}" = "$state" ] && { [ -z "$active" ] || [ "${got#* }" = "$active" ]; }; then
    pass "started with show command $command: $got"
  else
    fail "started with show command $command: $got"
  fi
  win_tool close Form1 >/dev/null
  wait "$launcher"; rc=$?
  [ $rc = 0 ] && pass "closed: exit code 0" || fail "closed: exit code $rc"
done

[ $failures -eq 0 ]
