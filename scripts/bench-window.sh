#!/usr/bin/env bash
# Measures the game's window under Xvfb, each figure beside a bare SDL peer doing the same
# work in the same run (bench/window_peer.cpp): the present of a step at scale 1 and 2, key to
# screen (an X key event to the present that shows the move), the CPU share of the frame
# pacing alone beside a loop of many short waits and beside one of one timer a frame, with
# the time between frames; the CPU share of the game's play loop standing still and walking,
# of the game at its title and in a level's intro beside an idle SDL program; exec to the
# title and resident memory. Each figure is run RUNS times (default 3), the programs of a row
# (or of a block of rows) in turn, so that a machine whose load changes meanwhile weighs on
# all of them alike, and the frame pacing's programs all at the same time; min / median / max
# of the runs are printed, and those of the ratios of the runs taken in the same turn. CPU shares are read from /proc (every
# thread of the process, to the nanosecond) over SECONDS_EACH seconds (default 10). A run of
# key to screen types KEYS keys (default 100), whole frames apart and spread over the frame.
#
# usage: scripts/bench-window.sh [BUILD_DIR] [OTHER_BUILD_DIR]
#   BUILD_DIR (default build/) holds lairs and bench/lairs_window_bench, lairs_window_peer,
#   liblairs_first_present.so (configure with -DLAIRS_TESTS=ON, a Release build for figures).
#   OTHER_BUILD_DIR, when given, holds a lairs and a lairs_window_bench built from another
#   commit: they are measured in the same run too, in a third column.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(realpath "${1:-$top/build}")
other=${2:+$(realpath "$2")}
runs=${RUNS:-3}
seconds=${SECONDS_EACH:-10}
keys=${KEYS:-100}

bench=$build/bench/lairs_window_bench
peer=$build/bench/lairs_window_peer
hook=$build/bench/liblairs_first_present.so
for f in "$bench" "$peer" "$hook" "$build/lairs"; do
    [ -e "$f" ] || { echo "missing $f: build with -DLAIRS_TESTS=ON" >&2; exit 1; }
done
otherBench=
if [ -n "$other" ]; then
    for f in "$other/bench/lairs_window_bench" "$other/lairs_window_bench"; do
        [ -e "$f" ] && otherBench=$f && break
    done
    [ -n "$otherBench" ] && [ -e "$other/lairs" ] || { echo "no lairs_window_bench or lairs in $other" >&2; exit 1; }
fi

tmp=$(mktemp -d)
xvfb=
cleanup() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT
cp -r "$top/game" "$tmp/game"

# A private Xvfb of the given size; DISPLAY points at it.
screen() {
    if [ -n "$xvfb" ]; then
        kill "$xvfb" 2>/dev/null
        wait "$xvfb" 2>/dev/null || true
    fi
    rm -f "$tmp/display"
    Xvfb -displayfd 3 -screen 0 "$1"x24 -nolisten tcp 3>"$tmp/display" 2>/dev/null &
    xvfb=$!
    for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.05; done
    export DISPLAY=":$(head -n1 "$tmp/display")"
}

# field NAME COLUMN < output: a figure's column (2 min, 3 p50, 4 p99) or a value.
field() { awk -v n="$1" -v c="$2" '$1 == n { print $c }'; }

# stats V...: "min median max" of the values.
stats() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { printf "%s %s %s", v[1], v[int((NR + 1) / 2)], v[NR] }'; }

# ratios "a values" "b values": a / b of each run, min/median/max (- where b is 0).
ratios() {
    local a b i r=()
    read -r -a a <<<"$1"
    read -r -a b <<<"$2"
    local ratio
    for ((i = 0; i < ${#a[@]} && i < ${#b[@]}; i++)); do
        ratio=$(awk -v x="${a[i]}" -v y="${b[i]}" 'BEGIN { if (y > 0) printf "%.2f", x / y }')
        [ -n "$ratio" ] && r+=("$ratio")
    done
    if ((${#r[@]})); then stats "${r[@]}" | awk '{ printf "%s/%s/%sx", $1, $2, $3 }'; else echo -; fi
}

# row LABEL UNIT "lairs values" "peer values" ["other values"]: the ratios lairs / peer, and
# lairs / other when there is another build.
row() {
    local label=$1 unit=$2 a b c
    read -r -a a <<<"$3"
    read -r -a b <<<"$4"
    read -r -a c <<<"${5:-}"
    printf '%-34s %-26s %-26s %-20s' "$label ($unit)" "$(stats "${a[@]}")" "$(stats "${b[@]}")" \
        "$(ratios "$3" "$4")"
    ((${#c[@]})) && printf '   %-26s %s' "$(stats "${c[@]}")" "$(ratios "$3" "$5")"
    echo
}

# measure PROGRAM... FIELD COLUMN: the field from RUNS runs, space-separated.
measure() {
    local column=${*: -1} name=${*: -2:1} out=() i
    local cmd=("${@:1:$#-2}")
    for ((i = 0; i < runs; i++)); do
        out+=("$("${cmd[@]}" 2>/dev/null | field "$name" "$column")")
    done
    echo "${out[*]}"
}

header() {
    printf '\n%-34s %-26s %-26s %-20s' "$1" "lairs min/median/max" "bare peer min/median/max" \
        "ratio min/median/max"
    [ -n "$other" ] && printf '   %-26s %s' "other build min/median/max" "lairs / other"
    echo
}

G=$tmp/game
for scale in 1 2; do
    if ((scale == 1)); then screen 1024x768; else screen 1600x1200; fi
    header "scale $scale"
    row "present of a step" us "$(measure "$bench" "$G" present 300 present_step 3)" \
        "$(measure "$peer" present 300 present_step 3)" \
        "${otherBench:+$(measure "$otherBench" "$G" present 300 present_step 3)}"
done

# Everything else at scale 2. Key to screen: KEYS keys a run (the times of one run are read
# for each row), the programs in turn.
declare -A keyOut
for ((i = 0; i < runs; i++)); do
    for who in lairs peer other; do
        case $who in
        lairs) cmd=("$bench" "$G" key "$keys") ;;
        peer) cmd=("$peer" key "$keys") ;;
        other) [ -n "$other" ] || continue; cmd=("$otherBench" "$G" key "$keys") ;;
        esac
        line=$("${cmd[@]}" 2>/dev/null | grep '^key_to_screen ' || true)
        keyOut[$who-min]+=" $(awk '{ print $2 }' <<<"$line")"
        keyOut[$who-p50]+=" $(awk '{ print $3 }' <<<"$line")"
        keyOut[$who-p99]+=" $(awk '{ print $4 }' <<<"$line")"
        keyOut[$who-p90]+=" $(awk '{ print $7 }' <<<"$line")"
    done
done
row "key to screen, min" us "${keyOut[lairs-min]}" "${keyOut[peer-min]}" "${keyOut[other-min]:-}"
row "key to screen, median" us "${keyOut[lairs-p50]}" "${keyOut[peer-p50]}" "${keyOut[other-p50]:-}"
row "key to screen, p90" us "${keyOut[lairs-p90]}" "${keyOut[peer-p90]}" "${keyOut[other-p90]:-}"
row "key to screen, p99" us "${keyOut[lairs-p99]}" "${keyOut[peer-p99]}" "${keyOut[other-p99]:-}"

# The CPU time of every thread of process pid so far, in nanoseconds.
cpu_ns() {
    local total=0 t
    for t in /proc/"$1"/task/*/schedstat; do
        read -r t _ <"$t" 2>/dev/null && total=$((total + t))
    done
    echo "$total"
}

# cpu_share [--intro] PROGRAM...: starts it (in the game folder), lets it settle, and prints
# its CPU share in % of a core over the next SECONDS_EACH seconds, then ends it (or lets it
# end: what it printed is in $tmp/out). --intro first types 1 into the window (the game's
# menu), so that the level's intro is measured.
cpu_share() {
    local intro=0 pid c0 c1 t0 t1 window
    [ "$1" = --intro ] && intro=1 && shift
    (cd "$G" && exec "$@" >"$tmp/out" 2>/dev/null) &
    pid=$!
    sleep 1.5
    if ((intro)); then
        window=$(timeout 5 xdotool search --sync --name '^Lairs$' 2>/dev/null | head -n1)
        xdotool type --window "$window" 1 2>/dev/null
        sleep 1
    fi
    c0=$(cpu_ns "$pid") t0=$(date +%s%N)
    sleep "$seconds"
    c1=$(cpu_ns "$pid") t1=$(date +%s%N)
    for _ in $(seq 40); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null || true
    awk -v c="$((c1 - c0))" -v t="$((t1 - t0))" 'BEGIN { printf "%.4f", 100 * c / t }'
}

# interleave NAME ARRAY...: the commands held in the named arrays (cpu_share's arguments), each
# in turn, RUNS times; the shares of the k-th go to share[NAME-k], space-separated. An empty
# name is skipped.
declare -A share
interleave() {
    local name=$1 i k arr
    shift
    for ((i = 0; i < runs; i++)); do
        k=0
        for arr in "$@"; do
            k=$((k + 1))
            [ -n "$arr" ] || continue
            local -n c=$arr
            share[$name-$k]+=" $(cpu_share "${c[@]}")"
            unset -n c
        done
    done
}

# together ARRAY...: the commands held in the named arrays, all at once, each from the game's
# folder; their CPU shares over the same SECONDS_EACH seconds are added to together[ARRAY], and
# what each printed is in $tmp/out-ARRAY. They end by themselves.
declare -A together
together() {
    local arr pids=() c0=() c1=() t0 t1 k
    for arr in "$@"; do
        local -n c=$arr
        (cd "$G" && exec "${c[@]}" >"$tmp/out-$arr" 2>/dev/null) &
        pids+=($!)
        unset -n c
    done
    sleep 1.5
    for k in "${!pids[@]}"; do c0[k]=$(cpu_ns "${pids[k]}"); done
    t0=$(date +%s%N)
    sleep "$seconds"
    for k in "${!pids[@]}"; do c1[k]=$(cpu_ns "${pids[k]}"); done
    t1=$(date +%s%N)
    for k in "${!pids[@]}"; do
        for _ in $(seq 40); do kill -0 "${pids[k]}" 2>/dev/null || break; sleep 0.1; done
        kill "${pids[k]}" 2>/dev/null || true
        wait "${pids[k]}" 2>/dev/null || true
    done
    k=0
    for arr in "$@"; do
        together[$arr]+=" $(awk -v c="$((c1[k] - c0[k]))" -v t="$((t1 - t0))" \
            'BEGIN { printf "%.4f", 100 * c / t }')"
        k=$((k + 1))
    done
}

# The frame pacing alone (frame after frame with nothing said of the frames ahead) also gives
# the time between frames; its peers: the many short waits, and one timer a frame. The other
# build's play loop, before the game said anything of the frames ahead, is the same loop. All
# of them run at the same time, RUNS times: the same moments of the shared machine for each.
play=$((seconds + 2))
pace_lairs=("$bench" "$G" play "$play" 0) pace_peer=("$peer" play "$play" 0)
pace_timer=("$peer" timer "$play" 0) pace_other=("${otherBench:-}" "$G" play "$play" 0)
declare -A out
for ((i = 0; i < runs; i++)); do
    together pace_lairs pace_peer pace_timer ${otherBench:+pace_other}
    for who in lairs peer timer other; do
        [ "$who" = other ] && [ -z "$otherBench" ] && continue
        o=$tmp/out-pace_$who
        out[$who-p50]+=" $(field frame_gap 3 <"$o")"
        out[$who-p99]+=" $(field frame_gap 4 <"$o")"
        out[$who-min]+=" $(field frame_gap 2 <"$o")"
        out[$who-mean]+=" $(field frame_gap_mean 2 <"$o")"
        out[$who-short]+=" $(field frame_gaps_short 2 <"$o")"
    done
done
for who in lairs peer timer other; do out[$who-cpu]=${together[pace_$who]:-}; done
header "frame pacing (peer: many waits)"
row "CPU, frames standing still" "% of a core" "${out[lairs-cpu]}" "${out[peer-cpu]}" "${out[other-cpu]:-}"
row "time between frames, min" us "${out[lairs-min]}" "${out[peer-min]}" "${out[other-min]:-}"
row "time between frames, median" us "${out[lairs-p50]}" "${out[peer-p50]}" "${out[other-p50]:-}"
row "time between frames, p99" us "${out[lairs-p99]}" "${out[peer-p99]}" "${out[other-p99]:-}"
header "frame pacing (peer: one timer a frame)"
row "CPU, frames standing still" "% of a core" "${out[lairs-cpu]}" "${out[timer-cpu]}" "${out[other-cpu]:-}"
row "time between frames, mean" us "${out[lairs-mean]}" "${out[timer-mean]}" "${out[other-mean]:-}"
row "frames under 9.8 ms apart, of $((play * 101))" count "${out[lairs-short]}" "${out[timer-short]}" "${out[other-short]:-}"
row "time between frames, min" us "${out[lairs-min]}" "${out[timer-min]}" "${out[other-min]:-}"
row "time between frames, median" us "${out[lairs-p50]}" "${out[timer-p50]}" "${out[other-p50]:-}"
row "time between frames, p99" us "${out[lairs-p99]}" "${out[timer-p99]}" "${out[other-p99]:-}"

# The game's own play loop; an older build's bench without it runs frame after frame, which
# is what its play loop did.
otherLevel() {
    if "$otherBench" "$G" level 0 >/dev/null 2>&1 </dev/null & sleep 0.5; kill -0 $! 2>/dev/null; then
        kill $! 2>/dev/null; wait $! 2>/dev/null
        echo level
    else
        echo play
    fi
}
header "play (peer: one timer a frame)"
if [ -n "$other" ]; then
    otherMode=$(otherLevel)
    otherArgs() { if [ "$otherMode" = level ]; then echo "level $1"; else echo "play $play $1"; fi; }
fi
still=("$bench" "$G" level 0) stillPeer=("$peer" timer "$play" 0)
walking=("$bench" "$G" level 10) walkingPeer=("$peer" timer "$play" 10)
if [ -n "$other" ]; then
    read -r -a a <<<"$(otherArgs 0)"
    stillOther=("$otherBench" "$G" "${a[@]}")
    read -r -a a <<<"$(otherArgs 10)"
    walkingOther=("$otherBench" "$G" "${a[@]}")
fi
interleave still still stillPeer ${other:+stillOther}
interleave walking walking walkingPeer ${other:+walkingOther}
row "CPU standing still in play" "% of a core" "${share[still-1]}" "${share[still-2]}" \
    "${share[still-3]:-}"
row "CPU walking, 10 steps a second" "% of a core" "${share[walking-1]}" "${share[walking-2]}" \
    "${share[walking-3]:-}"

header "waiting (peer: an idle SDL program)"
atTitle=("$build/lairs") idle=("$peer" idle) atTitleOther=("$other/lairs")
inIntro=(--intro "$build/lairs") inIntroOther=(--intro "$other/lairs")
interleave title atTitle idle ${other:+atTitleOther}
interleave intro inIntro idle ${other:+inIntroOther}
row "CPU at the title" "% of a core" "${share[title-1]}" "${share[title-2]}" "${share[title-3]:-}"
row "CPU in a level's intro" "% of a core" "${share[intro-1]}" "${share[intro-2]}" \
    "${share[intro-3]:-}"

# exec to the first picture shown (the title) and resident memory a second later, of the game
# itself and of the peer's window at the same size.
first() {
    local note=$tmp/first start pid i
    rm -f "$note" "$note.rss"
    start=$(date +%s%N)
    (cd "$G" && LD_PRELOAD=$hook LAIRS_FIRST_PRESENT=$note exec "$@" >/dev/null 2>&1) &
    pid=$!
    for ((i = 0; i < 400; i++)); do [ -s "$note.rss" ] && break; sleep 0.01; done
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null || true
    [ -s "$note" ] && echo "$((($(cat "$note") - start) / 1000)) $(cat "$note.rss")"
}
declare -A title rss
for who in lairs peer other; do
    case $who in
    lairs) cmd=("$build/lairs") ;;
    peer) cmd=("$peer" title) ;;
    other) [ -n "$other" ] || continue; cmd=("$other/lairs") ;;
    esac
    t=() r=()
    for ((i = 0; i < runs; i++)); do
        read -r a b <<<"$(first "${cmd[@]}")"
        t+=("$a") r+=("$b")
    done
    title[$who]="${t[*]}" rss[$who]="${r[*]}"
done
row "exec to title" us "${title[lairs]}" "${title[peer]}" "${title[other]:-}"
row "resident memory" kB "${rss[lairs]}" "${rss[peer]}" "${rss[other]:-}"
