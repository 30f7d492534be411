#!/usr/bin/env bash
# lairs --resume in a real X window, on a private Xvfb screen: a game played over a levels file
# of the player's own is killed in the middle of play (SIGKILL); the next start says that it can
# be resumed; `lairs --resume --record` goes on with it (its levels file gone by then: their
# bytes were kept) and the game is finished live. The resumed game is the same game: its tape
# holds the killed game's keys at the very same moments, and lairs-replay ends it on the
# window's own dump. A game that ended is not offered again; a kept tape over other levels, one
# that cannot be read and one whose kept levels are gone are refused with words and put aside;
# a game still running in another window is not resumed.
#
# usage: window_resume_test.sh LAIRS LAIRS_REPLAY GAME_DIR
set -u

# shellcheck source=tests/window_lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/window_lib.sh" || exit 1

start_window_test window_resume_test.sh "$@"
# One folder of kept games for every start.
state_home="$tmp/state"
export XDG_STATE_HOME="$state_home"
kept="$XDG_STATE_HOME/lairs"

cp -r "$game" "$tmp/game" || fail "cannot copy $game"
# The player's own level: open ground, the start at column 8, row 5, a block three cells right.
open_level "$tmp/mine.txt" "My Own Level" 11,5,5
cp "$tmp/mine.txt" "$tmp/mine-copy.txt"

# The moments of a tape's keys: for each type step, the frames and delay milliseconds before it,
# and its keys.
moments() { awk '/^frames / { f += $2 } /^ms / { m += $2 } /^type / { print f, m, $0 }' "$1"; }
# The window's clock at 50 times the real one (a setting for tests alone): a 4-second intro.
export LAIRS_TEST_CLOCK_SPEED=50
start_game "$tmp/game" --levels "$tmp/mine.txt"
find_window 10
xdotool type --window "$window" 1 || fail "xdotool could not type"
expect_line "the menu's key kept" '^type 1$' "$kept/game-*.tape" 10
sleep 1
xdotool type --window "$window" 6
expect_play "the first game" 30
# Walking up to the block pushes it at once, and again: the player at column 12, then a row down.
xdotool type --window "$window" 66
sleep 0.5
xdotool type --window "$window" 2
# Kept at most half a second of the game behind: here a hundredth of a real second.
sleep 1
kill -KILL "$game_pid"
wait "$game_pid" 2>/dev/null
game_pid=
killed=$(ls "$kept"/game-*.tape) || fail "no kept game after the kill"
[ "$(ls "$kept"/game-*.tape | wc -l)" -eq 1 ] || fail "more than one kept game: $(ls "$kept")"
cp "$killed" "$tmp/killed.tape"
grep -q "^# The levels played are kept beside it: $(basename "$killed" .tape).levels$" "$killed" ||
    fail "the kept game does not name its levels' copy: $(head -n3 "$killed")"
cmp -s "$kept/$(basename "$killed" .tape).levels" "$tmp/mine.txt" || fail "the levels' copy is not their bytes"
[ "$(sed -n 's/^type //p' "$killed" | tr -d '\n')" = 16662 ] || fail "the kept game does not hold the keys typed: $(grep '^type' "$killed")"
pass "a game killed in play is kept with its keys and its levels' bytes"
rm "$tmp/mine.txt"

# The next start says so, and a window closed at the title leaves nothing more to resume.
start_game "$tmp/game"
find_window 10 "the start after the kill"
expect_line "the start after the kill" '^lairs: a game left off after [0-9]+:[0-9]{2} of play can be resumed: lairs --resume$' "$tmp/lairs.out" 10
kill -TERM "$game_pid"
game_ended "a window closed at the title" 10
[ "$(ls "$kept"/*.tape | wc -l)" -eq 1 ] || fail "a game closed at the title was kept: $(ls "$kept")"
pass "the start says that a game can be resumed"

# Resumed, recorded and finished live: a step left, then the word that ends the game.
start_game "$tmp/game" --resume --record "$tmp/whole.tape" --dump "$tmp/window.json"
find_window 10 "resuming"
expect_line "resuming" '^lairs: resuming the game left off after' "$tmp/lairs.err" 10
expect_play "resuming" 30
xdotool type --window "$window" 4
expect_line "a key after resuming" '^type 4$' "$tmp/whole.tape" 10
xdotool type --window "$window" champ
expect_line "the word that ends the game" '^type .*p$' "$tmp/whole.tape" 10
sleep 0.5
xdotool type --window "$window" x
game_ended "the resumed game's end" 10
[ "$code" -eq 0 ] || fail "the resumed game: exit code $code ($(cat "$tmp/lairs.err"))"
moments "$tmp/killed.tape" >"$tmp/killed.moments"
moments "$tmp/whole.tape" | head -n "$(wc -l <"$tmp/killed.moments")" >"$tmp/whole.moments"
cmp -s "$tmp/killed.moments" "$tmp/whole.moments" ||
    fail "the resumed game's keys are not the killed game's at the same moments: $(diff "$tmp/killed.moments" "$tmp/whole.moments")"
copy=$(ls "$kept"/aside/*.levels) || fail "the kept levels were not put aside with their tape"
(cd "$tmp/game" && "$replay" "$tmp/whole.tape" --levels "$tmp/mine-copy.txt" --dump "$tmp/replay.json" 2>"$tmp/replay.err") ||
    fail "lairs-replay could not play the whole tape: $(cat "$tmp/replay.err")"
cmp -s "$tmp/window.json" "$tmp/replay.json" ||
    fail "the resumed game's dump differs from lairs-replay's of the whole game: $(diff "$tmp/window.json" "$tmp/replay.json" | head -n 20)"
grep -q '"End": "exit", "ExitCode": 0' "$tmp/window.json" || fail "the dump is not the game's end"
grep -q '"PageCol": 11, "PageRow": 6' "$tmp/window.json" ||
    fail "the resumed game did not go on from where it was: $(grep -o '"PageCol": [0-9]*, "PageRow": [0-9]*' "$tmp/window.json")"
pass "the resumed game holds the killed one's keys at the same moments and ends, recorded, on lairs-replay's dump of it"
[ -z "$(ls "$kept"/*.tape 2>/dev/null)" ] || fail "a game that ended is kept: $(ls "$kept")"
[ -e "$kept/aside/$(basename "$killed")" ] || fail "the resumed tape was not put aside"
timeout 10 "$lairs" --resume >"$tmp/out" 2>"$tmp/err"
code=$?
[ "$code" -eq 2 ] && grep -q "^lairs: there is no game to resume in $kept$" "$tmp/err" ||
    fail "a game that ended is offered: exit code $code, $(cat "$tmp/err")"
pass "a game that ended is not offered, and the resumed tape is kept aside"

# Refused and put aside: a kept game over other levels, one that cannot be read, and one whose
# kept levels are gone.
sed '1s/CRC-32 [0-9a-f]*/CRC-32 00000000/' "$tmp/killed.tape" | sed '/^# The levels played/d' >"$kept/other.tape"
printf 'type 1\nfly\n' >"$kept/bad.tape"
cp "$tmp/killed.tape" "$kept/gone.tape"
(cd "$tmp/game" && timeout 10 "$lairs" --resume >"$tmp/out" 2>"$tmp/err")
code=$?
[ "$code" -eq 2 ] || fail "refused games: exit code $code ($(cat "$tmp/err"))"
grep -q "^lairs: cannot resume $kept/other.tape: it was played over other levels ([0-9]* bytes, CRC-32 00000000) than Chars/levels.txt ([0-9]* bytes, CRC-32 [0-9a-f]*); it is kept aside as $kept/aside/other.tape$" "$tmp/err" ||
    fail "a game over other levels is not refused so: $(cat "$tmp/err")"
grep -q "^lairs: cannot resume $kept/bad.tape: tape line 2: .*; it is kept aside as $kept/aside/bad.tape$" "$tmp/err" ||
    fail "a tape that cannot be read is not refused so: $(cat "$tmp/err")"
grep -q "^lairs: cannot resume $kept/gone.tape: the levels it was played over, kept in $kept/$(basename "$killed" .tape).levels, are gone; it is kept aside" "$tmp/err" ||
    fail "a game whose levels are gone is not refused so: $(cat "$tmp/err")"
[ -z "$(ls "$kept"/*.tape 2>/dev/null)" ] || fail "refused games were not put aside: $(ls "$kept")"
pass "a kept game over other levels, one that cannot be read and one whose levels are gone are refused and put aside"

# A game running in another window is not resumed.
start_game "$tmp/game"
find_window 10 "a game in another window"
xdotool type --window "$window" 1
expect_line "a game in another window" '^type 1$' "$kept/game-*.tape" 10
timeout 10 "$lairs" --resume >"$tmp/out" 2>"$tmp/err"
code=$?
[ "$code" -eq 2 ] && grep -q "^lairs: there is no game to resume in $kept$" "$tmp/err" ||
    fail "a game running in another window is resumed: exit code $code, $(cat "$tmp/err")"
pass "a game running in another window is not resumed"
echo "PASS: window resume test"
