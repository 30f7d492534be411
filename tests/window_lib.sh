# shellcheck shell=bash
# What the tests that run the game in a real X window share: sourced by them after `set -u`.
#
#   fail MESSAGE / pass MESSAGE     say so (fail ends the test with exit code 1)
#   need_tools TOOL...              fails unless every tool is installed
#   start_window_test NAME ARG...   for a test run as NAME LAIRS LAIRS_REPLAY GAME_DIR: sets
#                                   lairs, replay and game, makes tmp and starts the X server
#   make_tmp                        a temporary folder, tmp, removed at the end with the game
#                                   (game_pid) and the X server (xvfb_pid) still running
#   start_xvfb WxHxD                a private Xvfb screen on a free display; exports DISPLAY
#   start_game DIR [ARG...]         starts $lairs in DIR (output in $tmp/lairs.out and .err);
#                                   sets game_pid. The games it keeps to resume go to a new
#                                   folder below $tmp (XDG_STATE_HOME), so that every start is
#                                   a first one, unless state_home names one to share
#   find_window SECONDS [WHAT]      waits for the game's window; sets window
#   shoot CONVERT_ARG...            a screenshot of the window, through ImageMagick's convert
#   geometry                        the window's width and height, and the picture's scale,
#                                   left and top in it
#   expect_screen WHAT PNG SECONDS  waits until the window shows PNG, scaled and letterboxed
#   game_ended WHAT SECONDS         waits for the game to end; sets code
#   expect_line WHAT PATTERN FILE SECONDS
#                                   waits until FILE (a tape the game writes; a pattern of
#                                   names is expanded) holds a line matching PATTERN, while
#                                   the game runs
#   expect_play WHAT SECONDS        waits until the window shows play (more than the intro's
#                                   two colours)
#   open_level FILE NAME [COL,ROW,CELL...]
#                                   writes a levels file of one level of open ground walled
#                                   round, the start at column 8, row 5, and CELL at each
#                                   COL,ROW given
#   title_screen DIR PNG            lairs-replay ($replay) draws the title of the game in DIR

fail() {
    echo "FAIL: $*"
    exit 1
}
pass() { echo "PASS: $*"; }

now_ms() { date +%s%3N; }

need_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || fail "$tool is not installed"
    done
}

start_window_test() {
    local name=$1
    shift
    [ $# -eq 3 ] || fail "usage: $name LAIRS LAIRS_REPLAY GAME_DIR"
    lairs=$(realpath "$1") || fail "no game at $1"
    replay=$(realpath "$2") || fail "no lairs-replay at $2"
    game=$(realpath "$3") || fail "no game folder at $3"
    need_tools Xvfb xdotool xwd xwininfo convert cmp awk
    make_tmp
    start_xvfb 1280x1024x24
}

xvfb_pid=
game_pid=
make_tmp() {
    tmp=$(mktemp -d) || fail "no temporary folder"
    # A game run outside start_game keeps its games below $tmp too, never in the user's.
    export XDG_STATE_HOME="$tmp/state"
    trap window_cleanup EXIT
    trap 'exit 1' INT TERM HUP
}
window_cleanup() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    [ -n "$game_pid" ] && wait "$game_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$tmp"
}

# Xvfb picks a free display itself and says which.
start_xvfb() {
    Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [ -s "$tmp/display" ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done
    [ -s "$tmp/display" ] || fail "Xvfb did not start: $(cat "$tmp/xvfb.log")"
    DISPLAY=":$(head -n1 "$tmp/display")"
    export DISPLAY
}

start_game() {
    local dir=$1
    shift
    local state=${state_home:-}
    [ -n "$state" ] || state=$(mktemp -d "$tmp/state.XXXXXX") || fail "no folder for kept games"
    (cd "$dir" && XDG_STATE_HOME="$state" exec "$lairs" "$@" >"$tmp/lairs.out" 2>"$tmp/lairs.err") &
    game_pid=$!
}

find_window() {
    window=$(timeout "$1" xdotool search --sync --name '^Lairs$' 2>/dev/null | head -n1)
    [ -n "$window" ] ||
        fail "${2:+$2: }no window titled Lairs within $1 s ($(cat "$tmp/lairs.out" "$tmp/lairs.err" 2>/dev/null))"
}

shoot() { xwd -silent -id "$window" 2>/dev/null | convert xwd:- "$@"; }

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
        if shoot -depth 8 "rgb:$tmp/shot.rgb" 2>/dev/null && cmp -s "$tmp/expected.rgb" "$tmp/shot.rgb"; then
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

game_ended() {
    local what=$1 seconds=$2
    for _ in $(seq $((seconds * 10))); do
        kill -0 "$game_pid" 2>/dev/null || break
        sleep 0.1
    done
    # Where a game that did not end is waiting, for whoever reads the failure: the state and
    # the kernel wait of each of its threads, and what it printed.
    kill -0 "$game_pid" 2>/dev/null &&
        fail "$what: the game was still running $seconds s later ($(for t in /proc/"$game_pid"/task/*; do
            printf '%s %s %s; ' "${t##*/}" "$(awk '{ print $3 }' "$t/stat" 2>/dev/null)" "$(cat "$t/wchan" 2>/dev/null)"
        done)$(cat "$tmp/lairs.out" "$tmp/lairs.err" 2>/dev/null))"
    wait "$game_pid"
    code=$?
    game_pid=
}

expect_line() {
    local what=$1 pattern=$2 file=$3 timeout=$4 deadline
    deadline=$(($(now_ms) + timeout * 1000))
    # shellcheck disable=SC2086 # the file may be a pattern of names, such as a kept game's
    until grep -Eq "$pattern" $file 2>/dev/null; do
        kill -0 "$game_pid" 2>/dev/null || fail "$what: the game ended ($(cat "$tmp/lairs.out" "$tmp/lairs.err"))"
        [ "$(now_ms)" -ge "$deadline" ] &&
            fail "$what: no line like '$pattern' in $file within $timeout s: $(tail -n 20 $file 2>/dev/null)"
        sleep 0.1
    done
}

expect_play() {
    local what=$1 timeout=$2 deadline
    deadline=$(($(now_ms) + timeout * 1000))
    until [ "$(shoot -format %k info: 2>/dev/null || echo 0)" -gt 2 ]; do
        kill -0 "$game_pid" 2>/dev/null || fail "$what: the game ended in the intro ($(cat "$tmp/lairs.err"))"
        [ "$(now_ms)" -ge "$deadline" ] && fail "$what: play did not begin within $timeout s"
        sleep 0.2
    done
}

open_level() {
    local file=$1 name=$2
    shift 2
    awk -v name="$name" -v cells="$*" 'BEGIN {
        n = split(cells, list, " ")
        for (i = 1; i <= n; ++i) {
            split(list[i], at, ",")
            put[at[1] "," at[2]] = at[3]
        }
        printf "%s\r\n", name
        for (row = 1; row <= 40; ++row) {
            line = ""
            for (col = 1; col <= 60; ++col) {
                cell = (row == 1 || row == 40 || col == 1 || col == 60) ? "1" : (col == 8 && row == 5) ? "2" : "0"
                if ((col "," row) in put) cell = put[col "," row]
                line = line cell
            }
            printf "%s\r\n", line
        }
        printf "End.\r\n"
    }' >"$file" || fail "cannot write the level $name"
}

title_screen() {
    printf 'wait\n' >"$tmp/title.tape"
    (cd "$1" && "$replay" "$tmp/title.tape" --screen "$2") || fail "lairs-replay could not draw the title screen"
}
