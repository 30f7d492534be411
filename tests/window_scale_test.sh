#!/usr/bin/env bash
# The picture in a real X window at the sizes of a full screen, on a private Xvfb screen of
# 1366 x 768 and no window manager (nobody grants F11 there, so the window is given the
# screen's size itself): where no whole multiple fills it well, the largest 4:3 picture that
# fits, centred and sharp (every window pixel a blend of the game pixels it overlaps, exactly
# one game pixel's colour where it lies inside one); with --whole-pixels the whole multiple,
# pixel for pixel.
#
# At a DEPTH of 16 bits the window has no framebuffer of four bytes a pixel and the game draws
# through SDL's renderer instead (the way of Wayland and macOS): the same pictures, each colour
# as near as 16 bits come to it.
#
# usage: window_scale_test.sh LAIRS LAIRS_REPLAY GAME_DIR [DEPTH]
set -u

# shellcheck source=tests/window_lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/window_lib.sh" || exit 1

[ $# -eq 3 ] || [ $# -eq 4 ] || fail "usage: window_scale_test.sh LAIRS LAIRS_REPLAY GAME_DIR [DEPTH]"
lairs=$(realpath "$1") || fail "no game at $1"
replay=$(realpath "$2") || fail "no lairs-replay at $2"
game=$(realpath "$3") || fail "no game folder at $3"
need_tools Xvfb xdotool xwd xwininfo convert python3
make_tmp
depth=${4:-24}
start_xvfb "1366x768x$depth"
# How far a channel may be from the game's colour: 16 bits keep five or six bits of it.
slack=0
[ "$depth" -eq 24 ] || slack=12

cp -r "$game" "$tmp/game" || fail "cannot copy $game"
printf 'wait\n' >"$tmp/title.tape"
(cd "$tmp/game" && "$replay" "$tmp/title.tape" --screen "$tmp/title.png") ||
    fail "lairs-replay could not draw the title screen"
convert "$tmp/title.png" -depth 8 "rgb:$tmp/title.rgb" || fail "cannot read the title screen"

# Polls the window until it shows the title as a sharp picture of width x height at left, top
# (at a whole scale, every game pixel a square of its colour); fails after timeout seconds with
# what was wrong.
expect_picture() {
    local what=$1 w=$2 h=$3 x=$4 y=$5 timeout=$6 deadline verdict
    deadline=$(($(now_ms) + timeout * 1000))
    while :; do
        geometry || fail "$what: cannot read the window's geometry"
        if shoot -depth 8 "rgb:$tmp/shot.rgb" 2>/dev/null; then
            verdict=$(python3 - "$tmp/title.rgb" "$tmp/shot.rgb" "$width" "$height" "$w" "$h" \
                "$x" "$y" "$slack" <<'PY'
import sys
title = open(sys.argv[1], "rb").read()
shot = open(sys.argv[2], "rb").read()
W, H, w, h, left, top, slack = map(int, sys.argv[3:10])
if len(shot) != W * H * 3:
    print(f"the shot is not {W} x {H}"); sys.exit()
def game(x, y):
    i = (y * 640 + x) * 3
    return title[i:i + 3]
# The game pixels a window pixel overlaps, along one axis: [first, last].
def over(i, size, n):
    a, b = i * n, (i + 1) * n  # in units of 1/size of a game pixel
    return a // size, (b - 1) // size
cols = [over(i, w, 640) for i in range(w)]
rows = [over(j, h, 480) for j in range(h)]
for Y in range(H):
    row = shot[Y * W * 3:(Y + 1) * W * 3]
    y = Y - top
    if not 0 <= y < h:
        if max(row) <= slack:
            continue  # black from end to end
    for X in range(W):
        got = row[X * 3:X * 3 + 3]
        x = X - left
        if not (0 <= x < w and 0 <= y < h):
            near = [b"\0\0\0"]
        else:
            (x0, x1), (y0, y1) = cols[x], rows[y]
            near = [game(gx, gy) for gy in range(y0, y1 + 1) for gx in range(x0, x1 + 1)]
        if not all(min(c[k] for c in near) - slack <= got[k] <= max(c[k] for c in near) + slack
                   for k in range(3)):
            print(f"window pixel ({X}, {Y}) is {got.hex()}, the game pixels under it " +
                  " ".join(c.hex() for c in near))
            sys.exit()
print("ok")
PY
)
            [ "$verdict" = ok ] && return 0
        fi
        kill -0 "$game_pid" 2>/dev/null || fail "$what: the game ended ($(cat "$tmp/lairs.out" "$tmp/lairs.err"))"
        [ "$(now_ms)" -ge "$deadline" ] &&
            fail "$what: the ${width}x${height} window never showed the title sharp at ${w}x${h}+${x}+${y}: ${verdict:-no screenshot}"
        sleep 0.2
    done
}

start_game "$tmp/game"
find_window 10
xdotool windowmove "$window" 0 0 || fail "cannot move the window"
expect_picture "the title at the window's first size" 640 480 0 0 20
pass "the window opened at ${width}x${height}, the title whole at scale 1"

# The screen's size: 640 x 480 would fill too little of it; 1024 x 768 in the middle.
xdotool windowsize "$window" 1366 768 || fail "cannot resize the window"
expect_picture "the title at 1366x768" 1024 768 171 0 20
pass "at 1366x768 the title is 1024x768 at 171,0, sharp"
xdotool windowsize "$window" 1000 750 || fail "cannot resize the window"
expect_picture "the title at 1000x750" 1000 750 0 0 20
pass "at 1000x750 the title fills the window, sharp"
# And where a whole multiple fills well, it is that, pixel for pixel.
xdotool windowsize "$window" 700 500 || fail "cannot resize the window"
expect_picture "the title at 700x500" 640 480 30 10 10
pass "at 700x500 the title is whole, at scale 1"
kill "$game_pid" 2>/dev/null
wait "$game_pid" 2>/dev/null
game_pid=

start_game "$tmp/game" --whole-pixels
find_window 10 "--whole-pixels"
xdotool windowmove "$window" 0 0 || fail "cannot move the window"
xdotool windowsize "$window" 1366 768 || fail "cannot resize the window"
expect_picture "the title at 1366x768 with --whole-pixels" 640 480 363 144 20
pass "--whole-pixels: at 1366x768 the title is whole at scale 1, at 363,144"
echo "PASS: window scale test"
