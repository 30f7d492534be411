#!/usr/bin/env bash
# How the game in a real X window ends, tried many times on a private Xvfb screen: a quick tap
# on the end screen (a key pressed and released at once, sent to the window or typed through
# the XTEST keyboard), the window destroyed under the game at the title, in the level intro and
# on the end screen, the game's connection to the display cut, and the X server gone. The key
# and the destroyed window end it with exit code 0 and nothing on stderr; the cut connection
# and the lost server with one line on stderr and exit code 1. Never a raw X error.
#
# usage: window_end_test.sh LAIRS LAIRS_REPLAY GAME_DIR [TAPS]   (TAPS quick taps, 20 unless told)
set -u

# shellcheck source=tests/window_lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/window_lib.sh" || exit 1

[ $# -ge 3 ] || fail "usage: window_end_test.sh LAIRS LAIRS_REPLAY GAME_DIR [TAPS]"
lairs=$(realpath "$1") || fail "no game at $1"
replay=$(realpath "$2") || fail "no lairs-replay at $2"
game=$(realpath "$3") || fail "no game folder at $3"
taps=${4:-20}
need_tools Xvfb xdotool xwd convert cmp
make_tmp
start_xvfb 1280x1024x24

cp -r "$game" "$tmp/game" || fail "cannot copy $game"

# The end screen as the window shows it: the window opens at 1280 x 960 here (scale 2) and is
# never resized.
printf 'type 2\nwait\n' >"$tmp/end.tape"
(cd "$tmp/game" && "$replay" "$tmp/end.tape" --screen "$tmp/end.png") ||
    fail "lairs-replay could not draw the end screen"
convert "$tmp/end.png" -sample 200% -depth 8 "rgb:$tmp/end.rgb" || fail "cannot scale the end screen"

# Starts the game and waits for its window.
start() {
    start_game "$tmp/game"
    find_window 10 "$1"
}

# Types 2 at the title and waits until the window shows the end screen.
to_end_screen() {
    local what=$1
    sleep 0.3 # the title's first picture; a key before it is kept and ends the game just as well
    xdotool type --window "$window" 2 2>/dev/null
    for _ in $(seq 100); do
        if shoot -depth 8 "rgb:$tmp/shot.rgb" 2>/dev/null && cmp -s "$tmp/end.rgb" "$tmp/shot.rgb"; then
            return 0
        fi
        kill -0 "$game_pid" 2>/dev/null || fail "$what: the game ended before its end screen ($(cat "$tmp/lairs.err"))"
        sleep 0.1
    done
    fail "$what: the end screen never showed"
}

# The game ended with exit code 0 and printed nothing.
clean_end() {
    local what=$1
    game_ended "$what" 10
    [ "$code" -eq 0 ] || fail "$what: exit code $code: $(head -c 300 "$tmp/lairs.err")"
    [ -s "$tmp/lairs.err" ] && fail "$what: the game wrote on stderr: $(head -c 300 "$tmp/lairs.err")"
    [ -s "$tmp/lairs.out" ] && fail "$what: the game printed: $(head -c 300 "$tmp/lairs.out")"
    return 0
}

# The game ended with an exit code other than 0 and one line on stderr, not a raw X error.
one_line_end() {
    local what=$1 lines
    game_ended "$what" 10
    [ "$code" -ne 0 ] || fail "$what ended the game with exit code 0"
    lines=$(wc -l <"$tmp/lairs.err")
    [ "$lines" -eq 1 ] || fail "$what: $lines lines on stderr, not one: $(head -c 300 "$tmp/lairs.err")"
    grep -q "X Error\|XIO" "$tmp/lairs.err" && fail "$what: a raw X error: $(cat "$tmp/lairs.err")"
    pass "$what: exit code $code and one line: $(cat "$tmp/lairs.err")"
}

# Quick taps, half of them sent to the window (xdotool then often finds the window gone
# before it can send the release, and says so itself), half through XTEST to the focused window.
for i in $(seq "$taps"); do
    start "tap $i"
    to_end_screen "tap $i"
    if ((i % 2)); then
        xdotool key --window "$window" x 2>/dev/null
    else
        xdotool windowfocus --sync "$window" 2>/dev/null
        xdotool key --delay 0 x 2>/dev/null
    fi
    clean_end "quick tap $i on the end screen"
done
pass "$taps quick taps on the end screen: each ended the game with exit code 0, nothing on stderr"

# Another program destroys the window: at the title, in the level intro (1 starts a game), and
# on the end screen.
for where in title intro "end screen"; do
    start "window destroyed at the $where"
    sleep 0.5
    case $where in
    intro) xdotool type --window "$window" 1 2>/dev/null && sleep 0.5 ;;
    "end screen") to_end_screen "window destroyed at the $where" ;;
    esac
    xdotool windowclose "$window" 2>/dev/null || fail "xdotool could not destroy the window"
    clean_end "window destroyed at the $where"
    pass "the window destroyed at the $where: exit code 0, nothing on stderr"
done

# The server cuts the game's connection.
start "connection cut"
sleep 0.5
xdotool windowkill "$window" 2>/dev/null || fail "xdotool could not cut the connection"
one_line_end "a cut connection"

# The X server itself goes away.
start "server gone"
sleep 0.5
kill "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null
xvfb_pid=
one_line_end "the X server gone"
echo "PASS: window end test"
