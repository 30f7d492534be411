#!/usr/bin/env bash
# The player's dot on the minimap is seen in the window: the play loop runs standing still in
# a real window (lairs_window_bench, the game's own frame and window code) on a private Xvfb
# screen at scale 2, and every screenshot shows the dot white.
#
# usage: window_dot_test.sh LAIRS_WINDOW_BENCH GAME_DIR
set -u
fail() {
    echo "FAIL: $*"
    exit 1
}
[ $# -eq 2 ] || fail "usage: window_dot_test.sh LAIRS_WINDOW_BENCH GAME_DIR"
bench=$(realpath "$1") || fail "no $1"
game=$(realpath "$2") || fail "no $2"
tmp=$(mktemp -d) || fail "no temporary folder"
xvfb_pid=
bench_pid=
cleanup() {
    [ -n "$bench_pid" ] && kill "$bench_pid" 2>/dev/null && wait "$bench_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || fail "Xvfb did not start: $(cat "$tmp/xvfb.log")"
export DISPLAY=":$(head -n1 "$tmp/display")"

"$bench" "$game" play 20 0 >/dev/null 2>"$tmp/bench.err" &
bench_pid=$!
window=$(timeout 10 xdotool search --sync --name '^Lairs$' 2>/dev/null | head -n1)
[ -n "$window" ] || fail "no window ($(cat "$tmp/bench.err"))"
sleep 1.5

# The player stands in map cell (8, 5): its dot is pixel (585, 442), a 2 x 2 square at scale 2.
white=0
for i in $(seq 20); do
    xwd -silent -id "$window" | convert xwd:- -crop 2x2+1170+884 -depth 8 txt:- >"$tmp/dot.txt" ||
        fail "no screenshot"
    [ "$(grep -c '#FFFFFF' "$tmp/dot.txt")" -eq 4 ] && white=$((white + 1))
    sleep 0.07
done
[ "$white" -eq 20 ] || fail "the dot was white in $white of 20 screenshots"
echo "PASS: the player's dot was white in 20 of 20 screenshots"
