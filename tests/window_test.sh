#!/usr/bin/env bash
# The game in a real X window, on a private Xvfb screen of 1280 x 1024 and no window manager:
# the window opens at the largest whole scale that fits, shows exactly the pixels lairs-replay
# draws for the same moment (title menu, then the end screen), letterboxes and rescales when
# resized, keeps the picture whole through F11, takes keys, and ends with exit code 0 on the end
# screen's key and when its window is closed.
#
# usage: window_test.sh LAIRS LAIRS_REPLAY GAME_DIR
set -u

fail() {
    echo "FAIL: $*"
    exit 1
}
pass() { echo "PASS: $*"; }

[ $# -eq 3 ] || fail "usage: window_test.sh LAIRS LAIRS_REPLAY GAME_DIR"
lairs=$(realpath "$1") || fail "no game at $1"
replay=$(realpath "$2") || fail "no lairs-replay at $2"
game=$(realpath "$3") || fail "no game folder at $3"
for tool in Xvfb xdotool xwd xwininfo convert cmp; do
    command -v "$tool" >/dev/null || fail "$tool is not installed"
done

tmp=$(mktemp -d) || fail "no temporary folder"
xvfb_pid=
game_pid=
cleanup() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    [ -n "$game_pid" ] && wait "$game_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

now_ms() { date +%s%3N; }

# Xvfb picks a free display itself and says which.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$tmp/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
done
[ -s "$tmp/display" ] || fail "Xvfb did not start: $(cat "$tmp/xvfb.log")"
DISPLAY=":$(head -n1 "$tmp/display")"
export DISPLAY

cp -r "$game" "$tmp/game" || fail "cannot copy $game"

# The reference screens, from the headless game in the same folder.
printf 'wait\n' >"$tmp/title.tape"
printf 'type 2\nwait\n' >"$tmp/end.tape"
(cd "$tmp/game" && "$replay" "$tmp/title.tape" --screen "$tmp/title.png") ||
    fail "lairs-replay could not draw the title screen"
(cd "$tmp/game" && "$replay" "$tmp/end.tape" --screen "$tmp/end.png") ||
    fail "lairs-replay could not draw the end screen"
cmp -s "$tmp/title.png" "$tmp/end.png" && fail "the title and end screens are the same picture"

started=$(now_ms)
(cd "$tmp/game" && exec "$lairs" >"$tmp/lairs.out" 2>"$tmp/lairs.err") &
game_pid=$!

window=$(timeout 10 xdotool search --sync --name '^Lairs$' 2>/dev/null | head -n1)
[ -n "$window" ] || fail "no window titled Lairs within 10 s ($(cat "$tmp/lairs.out" "$tmp/lairs.err"))"

# The window's size now, and the scale and offsets the picture should have in it.
geometry() {
    local info
    info=$(xwininfo -id "$window") || return 1
    width=$(awk '/^ *Width:/ {print $2}' <<<"$info")
    height=$(awk '/^ *Height:/ {print $2}' <<<"$info")
    scale=$((width / 640 < height / 480 ? width / 640 : height / 480))
    [ "$scale" -ge 1 ] || scale=1
    left=$(((width - 640 * scale) / 2))
    top=$(((height - 480 * scale) / 2))
}

# Polls the window until it shows the reference picture, scaled and letterboxed for the size
# the window has at that moment; fails after timeout seconds with the number of bytes that
# differ.
expect_screen() {
    local what=$1 png=$2 timeout=$3 deadline differ built=
    deadline=$(($(now_ms) + timeout * 1000))
    while :; do
        geometry || fail "$what: cannot read the window's geometry"
        if [ "$built" != "${width}x${height}" ]; then
            # A negative offset in -extent puts the picture that far right and down.
            convert "$png" -sample "$((scale * 100))%" -background black \
                -extent "${width}x${height}-${left}-${top}" -depth 8 "rgb:$tmp/expected.rgb" ||
                fail "cannot scale $png"
            built="${width}x${height}"
        fi
        if xwd -silent -id "$window" 2>/dev/null | convert xwd:- -depth 8 "rgb:$tmp/shot.rgb" 2>/dev/null &&
            cmp -s "$tmp/expected.rgb" "$tmp/shot.rgb"; then
            return 0
        fi
        kill -0 "$game_pid" 2>/dev/null || fail "$what: the game ended ($(cat "$tmp/lairs.out" "$tmp/lairs.err"))"
        if [ "$(now_ms)" -ge "$deadline" ]; then
            differ=$(cmp -l "$tmp/expected.rgb" "$tmp/shot.rgb" 2>/dev/null | wc -l)
            fail "$what: the ${width}x${height} window at scale $scale never matched lairs-replay's screen ($differ bytes differ)"
        fi
        sleep 0.1
    done
}

geometry || fail "cannot read the window's geometry"
{ [ "$width" -eq 1280 ] && [ "$height" -eq 960 ]; } ||
    fail "window opened at ${width}x${height}; 1280x960 is the largest multiple of 640x480 in 1280x1024"
pass "window opened at ${width}x${height} (scale $scale)"

expect_screen "title screen" "$tmp/title.png" 20
pass "title screen matches lairs-replay pixel for pixel at scale $scale ($(($(now_ms) - started)) ms after start)"

# Without a window manager the window takes any place and size it is given; it stays on the
# screen, as xwd only sees what is on it.
xdotool windowmove "$window" 0 0 || fail "cannot move the window"
for size in 1280x1024 700x500; do
    xdotool windowsize "$window" "${size%x*}" "${size#*x}" || fail "cannot resize the window"
    expect_screen "title at $size" "$tmp/title.png" 10
    pass "resized to ${width}x${height}: scale $scale, letterboxed at $left,$top"
done
xdotool windowsize "$window" 1280 960 || fail "cannot resize the window"

# With no window manager nobody grants the fullscreen request: the window keeps its size, and
# the picture stays whole and centred in it, there and back.
for way in "to the full screen" "back"; do
    xdotool key --window "$window" F11 || fail "xdotool could not press F11"
    expect_screen "title after F11 $way" "$tmp/title.png" 10
    pass "F11 $way: ${width}x${height} window, picture whole at $left,$top"
done

xdotool type --window "$window" 2 || fail "xdotool could not type"
expect_screen "end screen" "$tmp/end.png" 10
pass "2 at the menu leads to the end screen, matching lairs-replay"

# The game may be gone before xdotool sends the key's release, which xdotool then reports.
xdotool type --window "$window" x 2>/dev/null
for _ in $(seq 100); do
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$game_pid" 2>/dev/null && fail "the game was still running 10 s after the end screen's key"
wait "$game_pid"
code=$?
game_pid=
[ "$code" -eq 0 ] || fail "the game ended with exit code $code ($(cat "$tmp/lairs.out" "$tmp/lairs.err"))"
[ -s "$tmp/lairs.out" ] && fail "the game printed: $(cat "$tmp/lairs.out")"
pass "a key on the end screen ends the game with exit code 0"

# The close button: the window manager's WM_DELETE_WINDOW message, sent the way one would.
if command -v python3 >/dev/null; then
    (cd "$tmp/game" && exec "$lairs" >"$tmp/lairs.out" 2>"$tmp/lairs.err") &
    game_pid=$!
    window=$(timeout 10 xdotool search --sync --name '^Lairs$' 2>/dev/null | head -n1)
    [ -n "$window" ] || fail "no window on the second start"
    expect_screen "title screen, second start" "$tmp/title.png" 20
    python3 - "$window" <<'PY' || fail "cannot send the close request"
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]
class XEvent(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]
display = x.XOpenDisplay(None)
if not display:
    sys.exit(1)
window = int(sys.argv[1])
event = XEvent()
event.xclient.type = 33  # ClientMessage
event.xclient.window = window
event.xclient.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.xclient.format = 32
event.xclient.l[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
x.XSendEvent(display, window, 0, 0, ctypes.byref(event))
x.XFlush(display)
PY
    for _ in $(seq 50); do
        kill -0 "$game_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$game_pid" 2>/dev/null && fail "the game was still running 5 s after its window was closed"
    wait "$game_pid"
    code=$?
    game_pid=
    [ "$code" -eq 0 ] || fail "closing the window ended the game with exit code $code"
    pass "closing the window at the menu ends the game with exit code 0"
else
    echo "SKIP: closing the window (no python3 to send the close request)"
fi
echo "PASS: window test"
