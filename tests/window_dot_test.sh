#!/usr/bin/env bash
# The player's dot on the minimap is seen in the window: the game's play loop runs in a real
# window (lairs_window_bench, the game's own frame and window code) on a private Xvfb screen
# at scale 2, and every screenshot shows the dot white, standing still and after a step.
#
# usage: window_dot_test.sh LAIRS_WINDOW_BENCH GAME_DIR
set -u

# shellcheck source=tests/window_lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/window_lib.sh" || exit 1

[ $# -eq 2 ] || fail "usage: window_dot_test.sh LAIRS_WINDOW_BENCH GAME_DIR"
bench=$(realpath "$1") || fail "no $1"
game=$(realpath "$2") || fail "no $2"
need_tools Xvfb xdotool xwd convert grep
make_tmp
start_xvfb 1600x1200x24

"$bench" "$game" level 0 >/dev/null 2>"$tmp/lairs.err" &
game_pid=$!
find_window 10
sleep 1.5

# dot_white COL: 20 screenshots a frame or so apart of the player's dot in map cell (COL, 5),
# pixel (577 + COL, 442), a 2 x 2 square at scale 2; fails unless every one shows it white.
dot_white() {
    local white=0 i
    for i in $(seq 20); do
        shoot -crop 2x2+$((2 * (577 + $1)))+884 -depth 8 txt:- >"$tmp/dot.txt" ||
            fail "no screenshot"
        [ "$(grep -c '#FFFFFF' "$tmp/dot.txt")" -eq 4 ] && white=$((white + 1))
        sleep 0.07
    done
    [ "$white" -eq 20 ] || fail "${2}: the dot was white in $white of 20 screenshots"
}
# Standing still the window sleeps through the frames that change nothing, to each second of
# the countdown; the dot stays lit all the while. A key typed during such a sleep moves the
# player one cell right, and the dot is seen there.
dot_white 8 "standing still"
xdotool type --window "$window" 6 || fail "xdotool could not type"
sleep 0.2
dot_white 9 "after a step typed while the window slept"
echo "PASS: the player's dot was white in every screenshot, standing still and after a step"
