#!/usr/bin/env bash
# A game controller in a real X window, on a private Xvfb screen: SDL's virtual controller,
# played through the game's test setting LAIRS_TEST_PAD (a file of lines the window reads as it
# looks at its controllers), is attached while the game waits at the title. There the d-pad's
# down types nothing and A starts the game; in the level's intro the d-pad types its move once;
# in play the left stick walks (a small push within its dead zone does nothing, a diagonal goes
# to the nearer axis) and repeats while held, 500 ms and then every 33 ms; A, B, Start and Back
# type nothing; the controller taken away and attached again walks on; at the end screen any
# button ends the game. The tape holds the keys, and lairs-replay ends on the window's own dump.
# Standing at the end screen with the controller attached, the window's share of a core is
# read from /proc and said.
#
# usage: window_pad_test.sh LAIRS LAIRS_REPLAY GAME_DIR
set -u

# shellcheck source=tests/window_lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/window_lib.sh" || exit 1

start_window_test window_pad_test.sh "$@"

# One level of open ground, the start at column 8, row 5.
rec="$tmp/rec"
cp -r "$game" "$rec" || fail "cannot copy $game"
open_level "$rec/Chars/levels.txt" "Open Ground"

pad() { printf '%s\n' "$@" >>"$tmp/pad"; }
types() { grep -c '^type' "$tmp/pad.tape"; }

: >"$tmp/pad"
# The window's clock at 10 times the real one (a setting for tests alone): a 20-second intro,
# and a frame a millisecond, so that the timer's own lateness moves no key more than a frame.
LAIRS_TEST_PAD="$tmp/pad" LAIRS_TEST_CLOCK_SPEED=10 start_game "$rec" --record "$tmp/pad.tape" --dump "$tmp/window.json"
find_window 10
# SDL gives a controller's input to the window that has the keyboard.
xdotool windowfocus --sync "$window" 2>/dev/null || fail "xdotool could not focus the window"
pad attach
sleep 1.5
pad "press dpdown" "release dpdown" "press x" "release x"
sleep 0.5
[ "$(types)" -eq 0 ] || fail "the d-pad or X typed something at the title: $(cat "$tmp/pad.tape")"
pad "press a" "release a"
expect_line "A at the title" '^type 1$' "$tmp/pad.tape" 10
pass "a controller attached at the title: the d-pad's down and X type nothing, A starts the game"
sleep 0.5
pad "press dpright" "release dpright"
expect_line "the d-pad in the intro" '^type 6$' "$tmp/pad.tape" 10
expect_play "play" 30
before=$(types)
pad "stick 6000 -6000" "press a" "release a" "press b" "release b" "press start" "release start" "press back" "release back"
sleep 0.5
[ "$(types)" -eq "$before" ] || fail "the stick within its dead zone or A, B, Start, Back typed in play: $(tail -n 5 "$tmp/pad.tape")"
# Down and a little right: down, held for 0.3 s of the real clock (3 s of the game's).
pad "stick 12000 30000"
sleep 0.3
pad "stick 0 0"
expect_line "the stick held down" '^type 2$' "$tmp/pad.tape" 10
sleep 0.5
# The frames between the stick's keys: the first repeat 500 ms (50 or 51 frames) after it was
# pushed, then every 33 ms (3 or 4 frames).
gaps=$(awk '/^type 2$/ { if (seen) print n; seen = 1; n = 0; next } /^frames / { n += $2 } /^type/ { seen = 0 }' "$tmp/pad.tape")
first=$(head -n1 <<<"$gaps")
# On a loaded machine the frame the push is seen at may run late on the clock the repeat keeps
# (a millisecond a frame here), never early: a few frames more.
[ -n "$first" ] && [ "$first" -ge 49 ] && [ "$first" -le 60 ] || fail "the first repeat came ${first:-never}, frames after the push: $gaps"
# The repeats keep to the clock: one the machine held up comes late, and the next on time, so
# that their mean stays 3.3 frames however loaded the machine is.
tail -n +2 <<<"$gaps" | awk '{ n++; sum += $1 } END { exit !(n >= 10 && sum / n >= 3.0 && sum / n <= 4.3) }' ||
    fail "the repeats are not every 33 ms (3.3 frames): $(tr '\n' ' ' <<<"$gaps")"
pass "the stick held down walks, repeating after 50 or 51 frames and then every 3.3: $(tr '\n' ' ' <<<"$gaps")"
pad detach
sleep 0.3
pad attach
sleep 1
pad "press dpleft" "release dpleft"
expect_line "the d-pad after the controller came back" '^type 4$' "$tmp/pad.tape" 10
pass "the controller taken away and attached again walks on"
xdotool type --window "$window" champ
expect_line "the word that ends the game" '^type .*p$' "$tmp/pad.tape" 10
sleep 1
# Standing at the end screen with a controller attached: the game's share of a core.
read -r u1 s1 < <(awk '{ print $14, $15 }' "/proc/$game_pid/stat")
sleep 5
read -r u2 s2 < <(awk '{ print $14, $15 }' "/proc/$game_pid/stat")
share=$(awk -v t=$((u2 + s2 - u1 - s1)) -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.2f", 100 * t / hz / 5 }')
awk -v s="$share" 'BEGIN { exit !(s < 5) }' || fail "waiting at the end screen with a controller attached took $share% of a core"
pass "waiting at the end screen with a controller attached: $share% of a core"
pad "press y"
game_ended "a button at the end screen" 10
[ "$code" -eq 0 ] || fail "exit code $code ($(cat "$tmp/lairs.out" "$tmp/lairs.err"))"
grep -q '^type \\x20$' "$tmp/pad.tape" || fail "Y at the end screen did not type the blank: $(tail -n 4 "$tmp/pad.tape")"
(cd "$rec" && "$replay" "$tmp/pad.tape" --dump "$tmp/replay.json" 2>"$tmp/replay.err") ||
    fail "lairs-replay could not play the tape: $(cat "$tmp/replay.err")"
cmp -s "$tmp/window.json" "$tmp/replay.json" ||
    fail "the window's dump differs from lairs-replay's of its tape: $(diff "$tmp/window.json" "$tmp/replay.json" | head -n 20)"
pass "a button at the end screen ends the game, and the tape replays to the window's own dump"
echo "PASS: window pad test"
