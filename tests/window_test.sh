#!/usr/bin/env bash
# The game in a real X window, on a private Xvfb screen of 1280 x 1024 and no window manager:
# the window opens at the largest whole scale that fits, shows exactly the pixels lairs-replay
# draws for the same moment (title menu, then the end screen), letterboxes and rescales when
# resized, keeps the picture whole through F11, takes keys, and ends with exit code 0 on the end
# screen's key and when its window is closed.
#
# usage: window_test.sh LAIRS LAIRS_REPLAY GAME_DIR
set -u

# shellcheck source=tests/window_lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/window_lib.sh" || exit 1

[ $# -eq 3 ] || fail "usage: window_test.sh LAIRS LAIRS_REPLAY GAME_DIR"
lairs=$(realpath "$1") || fail "no game at $1"
replay=$(realpath "$2") || fail "no lairs-replay at $2"
game=$(realpath "$3") || fail "no game folder at $3"
need_tools Xvfb xdotool xwd xwininfo convert cmp
make_tmp
start_xvfb 1280x1024x24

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
start_game "$tmp/game"
find_window 10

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
game_ended "the end screen's key" 10
[ "$code" -eq 0 ] || fail "the game ended with exit code $code ($(cat "$tmp/lairs.out" "$tmp/lairs.err"))"
[ -s "$tmp/lairs.out" ] && fail "the game printed: $(cat "$tmp/lairs.out")"
pass "a key on the end screen ends the game with exit code 0"

# The close button: the window manager's WM_DELETE_WINDOW message, sent the way one would.
if command -v python3 >/dev/null; then
    start_game "$tmp/game"
    find_window 10 "second start"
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
    game_ended "the window closed" 5
    [ "$code" -eq 0 ] || fail "closing the window ended the game with exit code $code"
    pass "closing the window at the menu ends the game with exit code 0"
else
    echo "SKIP: closing the window (no python3 to send the close request)"
fi
echo "PASS: window test"
