#!/usr/bin/env bash
# lairs --arrows in a real X window, on a private Xvfb screen: at the title the Down arrow is
# the key that moves nothing (its 0 starts the game, as always, and never the 2 that would end
# it); in the level's intro and in play the arrows and the keypad without NumLock type the
# digits that walk, and the tape holds those digits, so that lairs-replay ends on the window's
# own dump; at the end screen an arrow is again its two characters.
#
# usage: window_arrows_test.sh LAIRS LAIRS_REPLAY GAME_DIR
set -u

# shellcheck source=tests/window_lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/window_lib.sh" || exit 1

start_window_test window_arrows_test.sh "$@"

# One level of open ground, the start at column 8, row 5.
rec="$tmp/rec"
cp -r "$game" "$rec" || fail "cannot copy $game"
open_level "$rec/Chars/levels.txt" "Open Ground"
title_screen "$rec" "$tmp/title.png"

# The window's clock at 50 times the real one (a setting for tests alone): a 4-second intro.
LAIRS_TEST_CLOCK_SPEED=50 start_game "$rec" --arrows --record "$tmp/arrows.tape" --dump "$tmp/window.json"
find_window 10
expect_screen "the title screen" "$tmp/title.png" 20
xdotool key --window "$window" Down || fail "xdotool could not press a key"
expect_line "Down at the title" '^type \\x00P$' "$tmp/arrows.tape" 10
pass "Down at the title is the arrow the game always read: it starts the game"
xdotool key --window "$window" Right
expect_line "Right in the intro" '^type 6$' "$tmp/arrows.tape" 10
# Play has begun when the window shows more than the intro's two colours.
expect_play "play" 30
xdotool key --window "$window" Down
expect_line "Down in play" '^type 2$' "$tmp/arrows.tape" 10
xdotool key --window "$window" KP_Left
expect_line "the keypad's 4 without NumLock in play" '^type 4$' "$tmp/arrows.tape" 10
xdotool type --window "$window" champ
expect_line "the word that ends the game" '^type .*p$' "$tmp/arrows.tape" 10
sleep 0.5
xdotool key --window "$window" Up 2>/dev/null
game_ended "Up at the end screen" 10
[ "$code" -eq 0 ] || fail "exit code $code ($(cat "$tmp/lairs.out" "$tmp/lairs.err"))"
grep -q '^type \\x00H$' "$tmp/arrows.tape" || fail "Up at the end screen is not its two characters: $(cat "$tmp/arrows.tape")"
grep -q '"PageCol": 8, "PageRow": 6' "$tmp/window.json" ||
    fail "the player did not walk right, down and left: $(grep -o '"PageCol": [0-9]*, "PageRow": [0-9]*' "$tmp/window.json")"
(cd "$rec" && "$replay" "$tmp/arrows.tape" --dump "$tmp/replay.json" 2>"$tmp/replay.err") ||
    fail "lairs-replay could not play the tape: $(cat "$tmp/replay.err")"
cmp -s "$tmp/window.json" "$tmp/replay.json" ||
    fail "the window's dump differs from lairs-replay's of its tape: $(diff "$tmp/window.json" "$tmp/replay.json" | head -n 20)"
pass "the arrows walked in the intro and in play, the tape holds the digits and replays to the window's own dump"
echo "PASS: window arrows test"
