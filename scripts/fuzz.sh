#!/usr/bin/env bash
# The libFuzzer targets of fuzz/, built with clang in build-fuzz/ (the fuzzer's coverage, ASan
# and UBSan on every library).
#
#   scripts/fuzz.sh build                 configure and build the targets
#   scripts/fuzz.sh replay                every file of fuzz/corpus/NAME once through its target
#   scripts/fuzz.sh short                 each target for a short fixed number of new inputs
#                                         (seed 1), a few seconds each
#                    (replay and short run the targets side by side, LAIRS_JOBS at once: the cores)
#   scripts/fuzz.sh campaign LENGTH [JOBS] [TARGET...]
#                                         a long run of every target (or those named) at
#                                         once, each on its share of JOBS cores (default: all
#                                         of them) for LENGTH: a time (90s, 30m, 2h) or, as a
#                                         plain number, inputs per target; corpus, findings and
#                                         logs in $LAIRS_FUZZ_DIR (default build-fuzz/campaign)
#   scripts/fuzz.sh coverage [DIR]        line coverage of src/ and tools/ over the tree's corpus
#                                         and, if given, the corpus folders below DIR
#
# replay and short print "N passed, N failed" last, as scripts/test.sh counts a stage.
set -uo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$top/build-fuzz"
targets=(game tape lines check art record editor keys render many)
# The longest input each target is given: a level file of two levels, a PNG of a few
# pictures, the picture files with a level or two; many's input is a recipe for a file of up
# to 20,001 levels and past 16 MB.
declare -A maxLen=([game]=6000 [tape]=4096 [lines]=4000 [check]=6000 [art]=8192 [record]=6000
    [editor]=16000 [keys]=64 [render]=16000 [many]=4096)
# The new inputs of a short run: lairs-check solves a level in every one; lairs-art draws a
# map of a million pixels in every one; many reads a file of up to 16 MB twice in every one
# (a minute, under the sanitizers, for the largest).
declare -A shortRuns=([game]=3000 [tape]=20000 [lines]=3000 [check]=200 [art]=5000 [record]=1500
    [editor]=1000 [keys]=20000 [render]=300 [many]=3)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

compiler() {
    local c
    for c in clang++-14 clang++; do
        command -v "$c" >/dev/null && { echo "$c"; return; }
    done
    echo "scripts/fuzz.sh: clang++ is needed (apt-get install clang-14 libclang-rt-14-dev)" >&2
    return 1
}

do_build() {
    local cxx
    cxx=$(compiler) || return 1
    CXX=$cxx cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLAIRS_FUZZ=ON \
        -DLAIRS_WINDOW=OFF -DLAIRS_TESTS=OFF >/dev/null &&
        cmake --build "$build" -j "${LAIRS_JOBS:-$(nproc)}" --target fuzz_all
}

binary() { echo "$build/fuzz/fuzz_$1"; }

# Runs "$1 TARGET" for every target, as many at once as LAIRS_JOBS says (default: the cores),
# each one's output kept in $2/TARGET.out; then prints those in the targets' order and ends
# with "N passed, N failed", summed from the "PASSED N FAILED N" line each one closes with.
each_target() {
    local run=$1 scratch=$2 t running=0 limit=${LAIRS_JOBS:-$(nproc)} passed=0 failed=0 p f
    for t in "${targets[@]}"; do
        if ((running >= limit)); then
            wait -n
            running=$((running - 1))
        fi
        "$run" "$t" >"$scratch/$t.out" 2>&1 &
        running=$((running + 1))
    done
    wait
    for t in "${targets[@]}"; do
        grep -v '^PASSED [0-9]* FAILED [0-9]*$' "$scratch/$t.out"
        read -r _ p _ f < <(grep '^PASSED [0-9]* FAILED [0-9]*$' "$scratch/$t.out" || echo "PASSED 0 FAILED 1")
        passed=$((passed + p))
        failed=$((failed + f))
    done
    echo "$passed passed, $failed failed"
    ((failed == 0))
}

# Every corpus file of target $1 once through it (each file a test).
replay_target() {
    local t=$1 f passed=0 failed=0 log
    log=$(mktemp)
    for f in "$top/fuzz/corpus/$t"/*; do
        if "$(binary "$t")" "$f" >"$log" 2>&1; then
            passed=$((passed + 1))
        else
            failed=$((failed + 1))
            echo "FAILED: fuzz_$t ${f#"$top"/}"
            tail -n 30 "$log"
        fi
    done
    rm -f "$log"
    echo "fuzz_$t: corpus replayed"
    echo "PASSED $passed FAILED $failed"
}

do_replay() {
    local scratch code
    scratch=$(mktemp -d)
    each_target replay_target "$scratch"
    code=$?
    rm -rf "$scratch"
    return $code
}

# A short search of target $1 from seed 1; new inputs go to the scratch folder $scratch, the
# tree's corpus is only read.
short_target() {
    local t=$1
    mkdir -p "$scratch/$t"
    if "$(binary "$t")" -runs="${shortRuns[$t]}" -seed=1 -max_len="${maxLen[$t]}" \
        -artifact_prefix="$scratch/$t-" -dict="$top/fuzz/$t.dict" \
        "$scratch/$t" "$top/fuzz/corpus/$t" >"$scratch/$t.log" 2>&1; then
        echo "fuzz_$t: $(grep -E '^#[0-9]+[[:space:]]+DONE' "$scratch/$t.log" | tail -n 1)"
        echo "PASSED 1 FAILED 0"
    else
        echo "FAILED: fuzz_$t after $(grep -cE '^#[0-9]+' "$scratch/$t.log") reports"
        tail -n 40 "$scratch/$t.log"
        ls "$scratch/$t-"* 2>/dev/null
        echo "PASSED 0 FAILED 1"
    fi
}

do_short() {
    local code
    scratch=$(mktemp -d)
    each_target short_target "$scratch"
    code=$?
    rm -rf "$scratch"
    return $code
}

# One worker of a campaign: target $1, worker $2, its log $3, then libFuzzer's limit (-runs or
# -max_total_time). A finding stops a libFuzzer run: the worker starts again for the time left,
# three times at most, so that one fault found early leaves the rest of the search going.
campaign_worker() {
    local t=$1 w=$2 log=$3 limit=$4 until=${5:-0} round
    for round in 0 1 2 3; do
        if ((until > 0)); then
            local left=$((until - $(date +%s)))
            ((left > 10)) || return 0
            limit=-max_total_time=$left
        fi
        "${pin[@]}" "$dir/bin/fuzz_$t" "$limit" -seed=$((1000 * w + 100 * round + 7)) \
            -max_len="${maxLen[$t]}" -dict="$top/fuzz/$t.dict" -reload=30 -rss_limit_mb=1536 \
            -artifact_prefix="$dir/findings/$t/" -print_final_stats=1 \
            "$dir/$t" "$top/fuzz/corpus/$t" >>"$log" 2>&1 && return 0
        # A run limited by inputs is not started again.
        ((until > 0)) || return 1
    done
    return 1
}

do_campaign() {
    local length=${1:?campaign LENGTH [JOBS] [TARGET...]} jobs=${2:-$(nproc)}
    shift 2 2>/dev/null || shift $#
    local chosen=("$@")
    ((${#chosen[@]})) || chosen=("${targets[@]}")
    dir=${LAIRS_FUZZ_DIR:-$build/campaign}
    local t w seconds=0 runs=0
    case $length in
    *[0-9]s) seconds=${length%s} ;;
    *[0-9]m) seconds=$((${length%m} * 60)) ;;
    *[0-9]h) seconds=$((${length%h} * 3600)) ;;
    *) runs=$length ;;
    esac
    if ! [[ $seconds$runs =~ ^[0-9]+$ ]] || ((seconds + runs == 0)) || ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
        echo "scripts/fuzz.sh: campaign LENGTH [JOBS] [TARGET...]: LENGTH is a time (90s, 30m, 2h)" \
            "or a number of inputs, JOBS a number of cores, not \"$length\" \"$jobs\"" >&2
        return 2
    fi
    for t in "${chosen[@]}"; do
        [[ -n ${maxLen[$t]:-} ]] || { echo "scripts/fuzz.sh: no target $t" >&2; return 2; }
    done
    # The workers: JOBS of them, at least one a target. With fewer cores than workers they all
    # share the last JOBS cores of the machine (so that the others stay free for builds).
    local workers=$((jobs > ${#chosen[@]} ? jobs : ${#chosen[@]}))
    pin=()
    local cores
    cores=$(nproc)
    if ((jobs < cores)) && command -v taskset >/dev/null; then
        pin=(taskset -c "$((cores - jobs))-$((cores - 1))")
    fi
    # The campaign runs copies, so that the build may go on meanwhile; ASan keeps a smaller
    # quarantine, since many workers share the machine's memory.
    export ASAN_OPTIONS="$ASAN_OPTIONS:quarantine_size_mb=64"
    mkdir -p "$dir/bin" "$dir/logs"
    for t in "${chosen[@]}"; do
        cp "$(binary "$t")" "$dir/bin/"
        mkdir -p "$dir/$t" "$dir/findings/$t"
    done
    local stamp began=$SECONDS until=0 pids=() of=()
    stamp=$(date +%s)
    ((seconds > 0)) && until=$((stamp + seconds))
    declare -A share=()
    for ((w = 0; w < workers; w++)); do
        t=${chosen[w % ${#chosen[@]}]}
        share[$t]=$((${share[$t]:-0} + 1))
    done
    echo "campaign: ${#chosen[@]} targets, $workers workers on $jobs cores," \
        "$( ((seconds > 0)) && echo "for $seconds s" || echo "$runs inputs a target")"
    for ((w = 0; w < workers; w++)); do
        t=${chosen[w % ${#chosen[@]}]}
        local limit=-runs=$((runs / ${share[$t]}))
        ((seconds > 0)) && limit=-max_total_time=$seconds
        campaign_worker "$t" "$w" "$dir/logs/$t-$stamp-$w.log" "$limit" "$until" &
        pids+=($!)
        of+=("$t")
    done
    declare -A bad=()
    for ((w = 0; w < workers; w++)); do
        wait "${pids[w]}" || bad[${of[w]}]=$((${bad[${of[w]}]:-0} + 1))
    done
    local secs=$((SECONDS - began)) done_runs
    for t in "${chosen[@]}"; do
        done_runs=$(sed -nE 's/^stat::number_of_executed_units: *([0-9]+)/\1/p' \
            "$dir/logs/$t-$stamp"-*.log | awk '{s += $1} END {print s + 0}')
        echo "fuzz_$t: $done_runs runs in ${secs} s on ${share[$t]} workers" \
            "($((done_runs / (secs > 0 ? secs : 1))) a second), ${bad[$t]:-0} workers ended on a" \
            "finding, corpus $(ls "$dir/$t" | wc -l) files, findings: $(ls "$dir/findings/$t" | wc -l)"
    done
}

do_coverage() {
    local extra=${1:-} cxx cov="$top/build-fuzz-cov" t profiles
    cxx=$(compiler) || return 1
    CXX=$cxx cmake -S "$top" -B "$cov" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLAIRS_FUZZ=ON \
        -DLAIRS_WINDOW=OFF -DLAIRS_TESTS=OFF \
        -DCMAKE_CXX_FLAGS="-fprofile-instr-generate -fcoverage-mapping" >/dev/null &&
        cmake --build "$cov" -j "${LAIRS_JOBS:-$(nproc)}" --target fuzz_all >/dev/null || return 1
    profiles=$(mktemp -d)
    local objects=()
    for t in "${targets[@]}"; do
        local dirs=("$top/fuzz/corpus/$t")
        [[ -n $extra && -d $extra/$t ]] && dirs+=("$extra/$t")
        LLVM_PROFILE_FILE="$profiles/$t-%p.profraw" "$cov/fuzz/fuzz_$t" -runs=0 \
            -max_len="${maxLen[$t]}" "${dirs[@]}" >/dev/null 2>&1
        objects+=(-object "$cov/fuzz/fuzz_$t")
    done
    llvm-profdata-14 merge -sparse "$profiles"/*.profraw -o "$profiles/all.profdata" &&
        llvm-cov-14 report "${objects[@]:1}" -instr-profile="$profiles/all.profdata" \
            "$top/src" "$top/tools" | sed "s|$top/||"
    rm -rf "$profiles"
}

case ${1:-} in
build) do_build ;;
replay) do_replay ;;
short) do_short ;;
campaign) shift && do_campaign "$@" ;;
coverage) do_coverage "${2:-}" ;;
*)
    sed -n '2,19p' "$0" >&2
    exit 2
    ;;
esac
