#!/usr/bin/env bash
# Recording and watching in a real X window, on a private Xvfb screen of 1280 x 1024 and no
# window manager. A game typed into the window with --record (the menu's key, keys in the level
# intro, a page turn and a typed word in play, two keys while the window sleeps through frames
# that change nothing, the end screen's key) replays in lairs-replay to
# the very state the window's --dump wrote; --watch plays a lairs-check solution of the shipped
# levels at 1000 times the speed to the screen and dump lairs-replay gives for it, and stays
# there until Escape; Space pauses a watched tape and + speeds it up, and the game takes no key
# from the keyboard meanwhile. A recording cut in its last line and watched over other levels
# plays to its end with a warning of each, and over its own levels named by --levels without one.
# A recording and a dump that cannot be written (files held to no
# bytes at all) are told with the reason, the game plays on to its end, and ends with exit
# code 2.
#
# usage: window_record_test.sh LAIRS LAIRS_REPLAY LAIRS_CHECK GAME_DIR
set -u

# shellcheck source=tests/window_lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/window_lib.sh" || exit 1

[ $# -eq 4 ] || fail "usage: window_record_test.sh LAIRS LAIRS_REPLAY LAIRS_CHECK GAME_DIR"
lairs=$(realpath "$1") || fail "no game at $1"
replay=$(realpath "$2") || fail "no lairs-replay at $2"
check=$(realpath "$3") || fail "no lairs-check at $3"
game=$(realpath "$4") || fail "no game folder at $4"
need_tools Xvfb xdotool xwd xwininfo convert cmp awk
make_tmp
start_xvfb 1280x1024x24

cp -r "$game" "$tmp/game" || fail "cannot copy $game"
title_screen "$tmp/game" "$tmp/title.png"

# Waits for the game's end and its exit code.
expect_exit() {
    local what=$1 code
    game_ended "$what" 10
    [ "$code" -eq 0 ] || fail "$what: exit code $code ($(cat "$tmp/lairs.out" "$tmp/lairs.err"))"
}

# Waits up to 20 s for the game to write its dump to file; late: what the failure says then.
expect_dump() {
    local what=$1 file=$2 late=$3 started
    started=$(now_ms)
    until [ -s "$file" ]; do
        kill -0 "$game_pid" 2>/dev/null || fail "$what: the game ended without its dump ($(cat "$tmp/lairs.err"))"
        [ $(($(now_ms) - started)) -ge 20000 ] && fail "$what: $late"
        sleep 0.1
    done
}

# Recording. One level of open ground whose start is two steps from its page's right edge, in
# a folder of its own. The window's clock runs ten times as fast (a setting for tests alone),
# so that the 200-second intro lasts 20 seconds.
rec="$tmp/rec"
cp -r "$game" "$rec" || fail "cannot copy $game"
awk 'BEGIN {
    printf "Over the Edge\r\n"
    for (row = 1; row <= 40; ++row) {
        line = ""
        for (col = 1; col <= 60; ++col)
            line = line ((row == 1 || row == 40 || col == 1 || col == 60) ? "1" : (col == 15 && row == 5) ? "2" : "0")
        printf "%s\r\n", line
    }
    printf "End.\r\n"
}' >"$rec/Chars/levels.txt" || fail "cannot write the level"
printf 'type 1\nwait\ntype champ\nframes 5\nwait\n' >"$tmp/complete.tape"
(cd "$rec" && "$replay" "$tmp/complete.tape" --screen "$tmp/complete.png") ||
    fail "lairs-replay could not draw the completion screen"

LAIRS_TEST_CLOCK_SPEED=10 start_game "$rec" --record "$tmp/rec.tape" --dump "$tmp/window.json"
find_window 10
expect_screen "recording: title screen" "$tmp/title.png" 20
head -n1 "$tmp/rec.tape" | grep -Eq "^# Recorded by lairs on [0-9-]+ [0-9:]+ UTC with the levels file levels.txt \([0-9]+ bytes, CRC-32 [0-9a-f]{8}\)$" ||
    fail "the tape does not begin with when and with which levels file: $(head -n1 "$tmp/rec.tape")"
menu=$(now_ms)
xdotool type --window "$window" 1 || fail "xdotool could not type"
menuTyped=$(now_ms)
expect_line "recording: the menu's key" '^type 1$' "$tmp/rec.tape" 10
# The intro has begun: two steps right, typed a second later (while the window sleeps through
# the intro's delays), are played when the level opens.
sleep 1
intro=$(now_ms)
xdotool type --window "$window" 66
introTyped=$(now_ms)
expect_line "recording: keys typed in the intro" '^type .*6' "$tmp/rec.tape" 10
# Play has begun when the window shows more than the intro's two colours.
expect_play "recording" 40
# The countdown rushed to its end: a level without lairs has nothing left to change, and the
# window sleeps until a key comes. Each key typed then enters at the frame end whose time it
# came in, so the frames recorded between two keys are the real time between them (ten frames
# of the window's clock, at ten times the speed, to a real millisecond, give or take xdotool's
# own delay). The window sleeps longer before the first key than between the two: a key taken
# in as the sleep began would shorten or lengthen the run.
xdotool type --window "$window" "rush on"
sleep 2
first=$(now_ms)
xdotool type --window "$window" 4
sleep 0.6
second=$(now_ms)
xdotool type --window "$window" 6
expect_line "recording: two keys typed while the window sleeps" '^type 6$' "$tmp/rec.tape" 10
between=$(awk '/^type 4$/ { on = 1; n = 0; next } on && /^frames / { n += $2 } on && /^type 6$/ { print n; exit }' "$tmp/rec.tape")
expected=$(((second - first) * 101 / 100))
[ -n "$between" ] && [ "$between" -ge $((expected - 80)) ] && [ "$between" -le $((expected + 80)) ] ||
    fail "recording: ${between:-no} frames between two keys typed $((second - first)) ms apart while the window slept (about $expected expected): $(cat "$tmp/rec.tape")"
pass "two keys typed $((second - first)) ms apart while the window slept are $between frames apart on the tape (about $expected expected)"
xdotool type --window "$window" champ
expect_screen "recording: the completion screen after the typed word" "$tmp/complete.png" 20
xdotool type --window "$window" x 2>/dev/null
expect_exit "recording: the end screen's key"
[ -s "$tmp/window.json" ] || fail "recording: the window wrote no dump"
grep -q '"End": "exit", "ExitCode": 0' "$tmp/window.json" || fail "recording: the dump is not the game's end: $(head -n1 "$tmp/window.json")"
grep -q '"PageOriginCol": 16' "$tmp/window.json" || fail "recording: the page did not turn"
grep -q '"GameComplete": 1' "$tmp/window.json" || fail "recording: the typed word did not finish the game"
# The keys typed in the intro entered at the end of the delay whose time they came in: the
# intro's milliseconds before them are ten times the real ones since the menu's key. Each key
# reached the window while its xdotool ran, so the real time between them lies between the
# first's end and the second's start and the first's start and the second's end (wide on a
# loaded machine, a few milliseconds on a quiet one).
grep -B1 '^type .*6' "$tmp/rec.tape" | head -n1 | grep -Eq '^ms [0-9]+$' ||
    fail "recording: the intro's keys are not at a delay's end: $(cat "$tmp/rec.tape")"
inIntro=$(grep -B1 '^type .*6' "$tmp/rec.tape" | head -n1 | awk '{ print $2 }')
earliest=$(((intro - menuTyped) * 10)) latest=$(((introTyped - menu) * 10))
[ "$inIntro" -ge $((earliest - 1000)) ] && [ "$inIntro" -le $((latest + 400)) ] ||
    fail "recording: the intro's keys came $((intro - menuTyped))-$((introTyped - menu)) ms after the menu's key, at ms $inIntro of the intro (from $earliest to $latest expected)"
(cd "$rec" && "$replay" "$tmp/rec.tape" --dump "$tmp/replay.json" 2>"$tmp/replay.err") ||
    fail "lairs-replay could not play the recorded tape: $(cat "$tmp/replay.err")"
cmp -s "$tmp/window.json" "$tmp/replay.json" ||
    fail "the window's dump differs from lairs-replay's of the recorded tape: $(diff "$tmp/window.json" "$tmp/replay.json" | head -n 20)"
pass "a game typed into the window ($(grep -c '^type' "$tmp/rec.tape") type steps) replays in lairs-replay to the window's own dump"

# Watching: every shipped level's solution at 1000 times the speed ends on lairs-replay's last
# screen and dump, and stays there until Escape.
"$check" "$game/Chars/levels.txt" --solution "$tmp/solution.tape" >/dev/null ||
    fail "lairs-check could not solve the shipped levels"
(cd "$tmp/game" && "$replay" "$tmp/solution.tape" --dump "$tmp/solution.json" --screen "$tmp/solution.png") ||
    fail "lairs-replay could not play the solution"
started=$(now_ms)
start_game "$tmp/game" --watch "$tmp/solution.tape" --speed 1000 --dump "$tmp/watch.json"
find_window 10
expect_screen "watching the solution" "$tmp/solution.png" 60
cmp -s "$tmp/watch.json" "$tmp/solution.json" ||
    fail "watching: the dump differs from lairs-replay's: $(diff "$tmp/watch.json" "$tmp/solution.json" | head -n 20)"
pass "--watch at 1000x played $(grep -c '^type' "$tmp/solution.tape") keys of the solution to lairs-replay's last screen and dump in $(($(now_ms) - started)) ms"
sleep 0.5
kill -0 "$game_pid" 2>/dev/null || fail "watching: the window did not stay on the last screen"
xdotool key --window "$window" Escape 2>/dev/null
expect_exit "watching: Escape"
pass "the last screen stays until Escape, which ends the game with exit code 0"

# The watcher's keys: Space stops the clock and the game with it; + doubles the speed; the
# game's own keys do nothing to it. The first level's solution at 100 times the speed needs
# about 4 seconds (two intros of 2 seconds): paused for 6 seconds it has not ended, then at
# 1600 times the speed it ends at once, on lairs-replay's dump.
"$check" "$game/Chars/levels.txt" --solution "$tmp/first.tape" --level 1 >/dev/null ||
    fail "lairs-check could not solve the first level"
(cd "$tmp/game" && "$replay" "$tmp/first.tape" --dump "$tmp/first.json") ||
    fail "lairs-replay could not play the first level's solution"
rm -f "$tmp/watch.json"
start_game "$tmp/game" --watch "$tmp/first.tape" --speed 100 --dump "$tmp/watch.json"
find_window 10
xdotool key --window "$window" space
xdotool type --window "$window" 2828champ
sleep 6
[ -s "$tmp/watch.json" ] && fail "watching: the tape went on while paused"
kill -0 "$game_pid" 2>/dev/null || fail "watching: the game ended while paused"
xdotool type --window "$window" ++++
xdotool key --window "$window" space
started=$(now_ms)
until [ -s "$tmp/watch.json" ]; do
    kill -0 "$game_pid" 2>/dev/null || fail "watching: the game ended without its dump"
    [ $(($(now_ms) - started)) -ge 10000 ] && fail "watching: not at the tape's end 10 s after going on at 1600x"
    sleep 0.1
done
cmp -s "$tmp/watch.json" "$tmp/first.json" ||
    fail "watching with the watcher's keys: the dump differs from lairs-replay's: $(diff "$tmp/watch.json" "$tmp/first.json" | head -n 20)"
pass "Space paused the watched tape, + sped it up ($(($(now_ms) - started)) ms to the end), and the game's keys typed meanwhile changed nothing"
xdotool key --window "$window" Escape 2>/dev/null
expect_exit "watching: Escape after the pause"
# The recording, cut in its last line and watched over the shipped levels: both are told, and
# the tape plays on to the game's end.
{ cat "$tmp/rec.tape" && printf 'type \\x3'; } >"$tmp/cut.tape"
start_game "$tmp/game" --watch "$tmp/cut.tape" --speed 1000 --dump "$tmp/cut.json"
find_window 10 "a cut tape"
expect_dump "a cut tape" "$tmp/cut.json" "not at its end within 20 s"
grep -q '"End": "exit", "ExitCode": 0' "$tmp/cut.json" || fail "a cut tape: not played to the game's end: $(head -n1 "$tmp/cut.json")"
lines=$(wc -l <"$tmp/cut.tape")
grep -q "^lairs: warning: $tmp/cut.tape: tape line $((lines + 1)) is cut short and left out, the tape played up to it: bad escape in type text$" "$tmp/lairs.err" ||
    fail "a cut tape: its last line is not told: $(cat "$tmp/lairs.err")"
grep -q "^lairs: warning: $tmp/cut.tape: the tape was recorded with other levels ([0-9]* bytes, CRC-32 [0-9a-f]*) than Chars/levels.txt" "$tmp/lairs.err" ||
    fail "a tape over other levels: not told: $(cat "$tmp/lairs.err")"
xdotool key --window "$window" Escape 2>/dev/null
expect_exit "a cut tape: Escape"
pass "a tape cut in its last line, over other levels, is told both ways and watched to its end"

# The recording watched from the shipped game's folder over the levels it was played with,
# named by --levels: nothing to warn of, and the game goes as it went.
start_game "$tmp/game" --watch "$tmp/rec.tape" --levels "$rec/Chars/levels.txt" --speed 1000 --dump "$tmp/levels.json"
find_window 10 "--levels"
expect_dump "--levels" "$tmp/levels.json" "not at the tape's end within 20 s"
cmp -s "$tmp/levels.json" "$tmp/replay.json" ||
    fail "--levels: the dump differs from lairs-replay's in the recording's folder: $(diff "$tmp/levels.json" "$tmp/replay.json" | head -n 20)"
[ -s "$tmp/lairs.err" ] && fail "--levels: a warning over the levels recorded: $(cat "$tmp/lairs.err")"
xdotool key --window "$window" Escape 2>/dev/null
expect_exit "--levels: Escape"
pass "--watch with --levels over the recording's own levels, from another folder, plays to lairs-replay's dump without a word"

# One writer a file, and every signal that would end the game: a second recorder of the same
# tape or dump is refused before its window opens, and the first goes on; each signal then
# closes the window as its own close does, the tape whole (it replays to the very state of the
# dump, which says "closed") and no part of the dump left beside it.
for sig in HUP INT QUIT TERM PIPE ALRM USR1 USR2 XCPU XFSZ; do
    rm -f "$tmp/sig.tape" "$tmp/sig.json" "$tmp/sig-replay.json"
    start_game "$tmp/game" --record "$tmp/sig.tape" --dump "$tmp/sig.json"
    find_window 10 "SIG$sig"
    xdotool type --window "$window" 1 || fail "xdotool could not type"
    expect_line "SIG$sig: the menu's key" '^type 1$' "$tmp/sig.tape" 10
    if [ "$sig" = HUP ]; then
        for second in "--record $tmp/sig.tape" "--dump $tmp/sig.json"; do
            # shellcheck disable=SC2086
            (cd "$tmp/game" && timeout 10 "$lairs" $second) 2>"$tmp/second.err"
            code=$?
            [ "$code" -eq 2 ] && grep -q "^lairs: cannot write $tmp/sig\.[a-z]*: is being written by another program$" "$tmp/second.err" ||
                fail "a second lairs $second: exit code $code, $(cat "$tmp/second.err")"
        done
        kill -0 "$game_pid" 2>/dev/null || fail "the first recorder ended when a second was refused"
    fi
    kill -s "$sig" "$game_pid"
    expect_exit "SIG$sig"
    grep -q '"End": "closed"' "$tmp/sig.json" || fail "SIG$sig: no closed dump: $(head -c 200 "$tmp/sig.json")"
    ls "$tmp" | grep -q 'lairs-part' && fail "SIG$sig: a part file is left: $(ls "$tmp")"
    (cd "$tmp/game" && "$replay" "$tmp/sig.tape" --dump "$tmp/sig-replay.json") ||
        fail "SIG$sig: the tape does not replay"
    sed 's/"End": "tape"/"End": "closed"/' "$tmp/sig-replay.json" | cmp -s - "$tmp/sig.json" ||
        fail "SIG$sig: the tape replays to another state than the dump: $(diff "$tmp/sig.json" "$tmp/sig-replay.json" | head -n 10)"
done
pass "a second recorder of a tape or a dump is refused while the first goes on; HUP, INT, QUIT, TERM, PIPE, ALRM, USR1, USR2, XCPU and XFSZ each leave a whole tape and its closed dump"

# lairs-replay stopped by a signal leaves its dump and screen as they were: written whole at
# the end, or not at all, with no part file behind.
printf 'type 1\nwait\ntype 6\nframes 1000000000\n' >"$tmp/long.tape"
printf 'old\n' >"$tmp/kept.json"
for sig in HUP TERM; do
    (cd "$tmp/game" && exec "$replay" "$tmp/long.tape" --max-frames 1000000000 --dump "$tmp/kept.json" --screen "$tmp/kept.png") &
    replay_pid=$!
    for _ in $(seq 100); do
        [ -e "$tmp/kept.png.lairs-part" ] && break
        sleep 0.1
    done
    [ -e "$tmp/kept.png.lairs-part" ] || fail "lairs-replay made no part file for its screen"
    kill -s "$sig" "$replay_pid"
    wait "$replay_pid"
    code=$?
    [ "$code" -gt 128 ] || fail "lairs-replay and SIG$sig: exit code $code"
    [ "$(cat "$tmp/kept.json")" = old ] || fail "lairs-replay and SIG$sig: the dump was changed"
    [ -e "$tmp/kept.png" ] && fail "lairs-replay and SIG$sig: a screen was left"
    ls "$tmp" | grep -q 'lairs-part' && fail "lairs-replay and SIG$sig: a part file is left: $(ls "$tmp")"
done
pass "lairs-replay stopped by HUP or TERM leaves its dump as it was and no screen or part file"

# A full disk, as the files see it: no file may grow past 0 bytes (and the signal that would
# kill the game for trying is ignored, so that the write fails with EFBIG instead). What the
# game says goes through a pipe to a writer the limit does not hold.
printf 'type 2\nwait\n' >"$tmp/end.tape"
(cd "$tmp/game" && "$replay" "$tmp/end.tape" --screen "$tmp/end.png") ||
    fail "lairs-replay could not draw the end screen"
(
    trap '' XFSZ
    ulimit -f 0
    cd "$tmp/game" && exec "$lairs" --record "$tmp/full.tape" --dump "$tmp/full.json"
) >"$tmp/lairs.out" 2> >(cat >"$tmp/lairs.err") &
game_pid=$!
find_window 10 "a full disk"
xdotool type --window "$window" 2
expect_screen "a full disk: the end screen" "$tmp/end.png" 20
xdotool type --window "$window" x 2>/dev/null
game_ended "a full disk" 10
for _ in $(seq 50); do
    [ "$(grep -c 'cannot write' "$tmp/lairs.err")" -ge 2 ] && break
    sleep 0.1
done
[ "$code" -eq 2 ] || fail "a full disk: exit code $code, not 2 ($(cat "$tmp/lairs.err"))"
grep -q "^lairs: cannot write $tmp/full.tape: File too large; the game goes on, but its tape ends before this moment$" "$tmp/lairs.err" ||
    fail "a full disk: the tape's failure is not told so: $(cat "$tmp/lairs.err")"
grep -q "^lairs: cannot write $tmp/full.json: File too large$" "$tmp/lairs.err" ||
    fail "a full disk: the dump's failure is not told so: $(cat "$tmp/lairs.err")"
[ "$(grep -c 'cannot write' "$tmp/lairs.err")" -eq 2 ] || fail "a full disk: told more than once: $(cat "$tmp/lairs.err")"
pass "a tape and a dump that cannot be written are told with the reason, and the game played on to its end with exit code 2"
echo "PASS: window record test"
