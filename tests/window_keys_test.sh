#!/usr/bin/env bash
# Keys typed at random moments into a real window, on a private Xvfb screen: while the window
# sleeps through frames that change nothing, within a frame's time, two in one frame's time,
# and in bursts. Each key ends the wait for its frame end at once, when it may, and enters at
# the frame end it would have entered at by waiting; the recorded game replays in lairs-replay
# to the very state the window's --dump wrote.
#
# usage: window_keys_test.sh LAIRS LAIRS_REPLAY GAME_DIR
set -u

# shellcheck source=tests/window_lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/window_lib.sh" || exit 1

start_window_test window_keys_test.sh "$@"

# One level of open ground with two lairs far off, whose zombies wake the window now and then.
rec="$tmp/rec"
cp -r "$game" "$rec" || fail "cannot copy $game"
open_level "$rec/Chars/levels.txt" "Open Ground" 3,38,3 57,38,3
title_screen "$rec" "$tmp/title.png"

# The window's clock runs ten times as fast (a setting for tests alone): the intro lasts twenty
# seconds.
LAIRS_TEST_CLOCK_SPEED=10 start_game "$rec" --record "$tmp/rec.tape" --dump "$tmp/window.json"
find_window 10
expect_screen "title screen" "$tmp/title.png" 20
xdotool type --window "$window" 1 || fail "xdotool could not type"
# A key in the intro: it opens the level once the intro is over.
sleep 1
xdotool type --window "$window" 5
expect_play "play" 40
# Sixty moving keys at random moments, now and then two at once or a burst of three.
RANDOM=${LAIRS_KEYS_SEED:-31}
keys=(2 4 6 8 6 4)
for ((k = 0; k < 60; ++k)); do
    kill -0 "$game_pid" 2>/dev/null || fail "the game ended while keys were typed ($(cat "$tmp/lairs.err"))"
    case $((RANDOM % 5)) in
    0) xdotool type --window "$window" --delay 0 "${keys[RANDOM % 6]}${keys[RANDOM % 6]}" ;;
    1) xdotool type --window "$window" --delay 3 "${keys[RANDOM % 6]}${keys[RANDOM % 6]}${keys[RANDOM % 6]}" ;;
    *) xdotool type --window "$window" "${keys[RANDOM % 6]}" ;;
    esac
    sleep "0.$(printf '%03d' $((RANDOM % 250)))"
done
xdotool type --window "$window" x 2>/dev/null
sleep 0.5
# The zombies may have won: the end screen's key ends the game either way.
xdotool type --window "$window" champ 2>/dev/null
sleep 1
xdotool type --window "$window" x 2>/dev/null
game_ended "the end screen's key" 20
[ "$code" -eq 0 ] || fail "exit code $code ($(cat "$tmp/lairs.out" "$tmp/lairs.err"))"
[ -s "$tmp/window.json" ] || fail "the window wrote no dump"
(cd "$rec" && "$replay" "$tmp/rec.tape" --dump "$tmp/replay.json" 2>"$tmp/replay.err") ||
    fail "lairs-replay could not play the recorded tape: $(cat "$tmp/replay.err")"
cmp -s "$tmp/window.json" "$tmp/replay.json" ||
    fail "the window's dump differs from lairs-replay's of the recorded tape: $(diff "$tmp/window.json" "$tmp/replay.json" | head -n 20)"
pass "keys typed at random moments ($(grep -c '^type' "$tmp/rec.tape") type steps) replay in lairs-replay to the window's own dump"
