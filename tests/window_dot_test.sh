#!/usr/bin/env bash
# The player's dot on the minimap is seen in the window: the play loop runs standing still in
# a real window (lairs_window_bench, the game's own frame and window code) on a private Xvfb
# screen at scale 2, and every screenshot shows the dot white.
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

"$bench" "$game" play 20 0 >/dev/null 2>"$tmp/lairs.err" &
game_pid=$!
find_window 10
sleep 1.5

# The player stands in map cell (8, 5): its dot is pixel (585, 442), a 2 x 2 square at scale 2.
white=0
for i in $(seq 20); do
    shoot -crop 2x2+1170+884 -depth 8 txt:- >"$tmp/dot.txt" ||
        fail "no screenshot"
    [ "$(grep -c '#FFFFFF' "$tmp/dot.txt")" -eq 4 ] && white=$((white + 1))
    sleep 0.07
done
[ "$white" -eq 20 ] || fail "the dot was white in $white of 20 screenshots"
echo "PASS: the player's dot was white in 20 of 20 screenshots"
