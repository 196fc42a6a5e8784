# The game's cards on the screen, for the smoke tests: found by their place in
# the window's client area (client_x and client_y, which the caller sets),
# read by their colour (back and faces[1..6], RRGGBB), clicked with xdotool;
# and its New Game button. On a scaled screen (QT_SCALE_FACTOR) the caller sets
# the factor as scale_num/scale_den: the layout's pixels are that many of the screen's.
# Sourced; needs $xtool and a function fail.
card_left=(0 28 28 155 282 409 28 155 282 409 282 155 409)
card_top=(0 114 380 380 380 380 247 247 247 247 114 114 114)
back=203080
faces=(000000 e02020 20c020 2040e0 e0e020 e020e0 20e0e0)

# Writes the pictures, each of one colour, into a picture folder.
put_pictures() {  # folder
  mkdir -p "$1"
  rm -rf "$1/imagem.bmp"
  "$xtool" flatbmp "$1/imagem.bmp" $back
  for v in 1 2 3 4 5 6; do "$xtool" flatbmp "$1/images ($v).bmp" "${faces[$v]}"; done
}
scale_num=${scale_num:-1}
scale_den=${scale_den:-1}
on_screen() { echo $(($1 * scale_num / scale_den)); }  # a length in the layout's pixels
# A point of the client area, in the layout's pixels.
client_point() { echo "$((client_x + $(on_screen "$1"))) $((client_y + $(on_screen "$2")))"; }
card_at() { client_point $((card_left[$1] + 60)) $((card_top[$1] + 63)); }
# shellcheck disable=SC2046
click_card() { xdotool mousemove $(card_at "$1") click 1; }
# New Game, then until the first card shows the back, or a box is open.
new_game() {
  local i=0
  # shellcheck disable=SC2046
  xdotool mousemove $(client_point 600 234) click 1
  until [ "$(face_of 1)" = 0 ] || "$xtool" created memorygame 0 >/dev/null 2>&1 || [ $i -ge 200 ]; do
    sleep 0.05; i=$((i + 1))
  done
}
# Clicks a face-down card and waits until it shows a face (a colour on its
# way there, as a compositing window manager may show one, is waited past).
reveal() {  # card
  local i=0 f
  click_card "$1"
  f=$(face_of "$1")
  while { [ "$f" = 0 ] || [ "${f#\?}" != "$f" ]; } && [ $i -lt 100 ]; do
    sleep 0.05; i=$((i + 1)); f=$(face_of "$1")
  done
}
# The value a card's colour shows: 0 for the back, ?RRGGBB for anything else.
face_of() {
  local c v
  # shellcheck disable=SC2046
  c=$("$xtool" pixel $(card_at "$1"))
  [ "$c" = $back ] && { echo 0; return; }
  for v in 1 2 3 4 5 6; do [ "$c" = "${faces[$v]}" ] && { echo $v; return; }; done
  echo "?$c"
}

# Finds every pair by looking, after a deal: cards turned two by two (waiting,
# after each two that differ, for the tick to turn them back), then each pair
# clicked. Leaves the win box open.
play_to_win() {
  local n i v a b values=()
  for n in 1 3 5 7 9 11; do
    reveal $n; values[$n]=$(face_of $n)
    reveal $((n + 1)); values[$((n + 1))]=$(face_of $((n + 1)))
    i=0  # two that differ: until the tick has turned them back
    while [ "${values[$n]}" != "${values[$((n + 1))]}" ] && [ "$(face_of $n)" != 0 ] && [ $i -lt 100 ]; do
      sleep 0.05; i=$((i + 1))
    done
  done
  for v in 1 2 3 4 5 6; do
    a=""; b=""
    for n in 1 2 3 4 5 6 7 8 9 10 11 12; do
      [ "${values[$n]}" = "$v" ] || continue
      if [ -z "$a" ]; then a=$n; else b=$n; fi
    done
    [ -n "$a" ] && [ -n "$b" ] || { fail "value $v was not seen on two cards (${values[*]})"; return; }
    [ "$(face_of "$a")" = 0 ] || continue  # a pair found while looking has left play
    reveal "$a"
    reveal "$b"
  done
}

# After a deal: cards turned two by two until two that differ are face up, so
# the turn-back timer runs; they are cards mismatch - 1 and mismatch.
show_a_mismatch() {
  local n
  mismatch=0
  for n in 1 2 3 4 5 6 7 8 9 10 11 12; do
    reveal $n
    if [ $((n % 2)) = 0 ] && [ "$(face_of $n)" != 0 ] && [ "$(face_of $((n - 1)))" != "$(face_of $n)" ]; then
      mismatch=$n
      return
    fi
  done
}
