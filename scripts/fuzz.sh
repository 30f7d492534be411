#!/usr/bin/env bash
# The libFuzzer targets of fuzz/, built with clang in build-fuzz/ (the fuzzer's coverage, ASan
# and UBSan on every library).
#
#   scripts/fuzz.sh build                 configure and build the targets
#   scripts/fuzz.sh replay                every file of fuzz/corpus/NAME once through its target
#   scripts/fuzz.sh short                 each target for a short fixed number of new inputs
#                                         (seed 1), a few seconds each
#   scripts/fuzz.sh campaign RUNS [JOBS] [TARGET...]
#                                         a long run: RUNS inputs per target, spread over JOBS
#                                         workers (default: every core); corpus and findings
#                                         in $LAIRS_FUZZ_DIR (default build-fuzz/campaign)
#   scripts/fuzz.sh coverage [DIR]        line coverage of src/ and tools/ over the tree's corpus
#                                         and, if given, the corpus folders below DIR
#
# replay and short print "N passed, N failed" last, as scripts/test.sh counts a stage.
set -uo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$top/build-fuzz"
targets=(game tape lines check art record editor keys render)
# The longest input each target is given: a level file of two levels, a PNG of a few
# pictures.
declare -A maxLen=([game]=6000 [tape]=4096 [lines]=4000 [check]=6000 [art]=8192 [record]=6000 [editor]=16000 [keys]=64 [render]=16000)
# The new inputs of a short run: lairs-check solves a level in every one.
declare -A shortRuns=([game]=3000 [tape]=20000 [lines]=3000 [check]=200 [art]=5000 [record]=1500 [editor]=2000 [keys]=20000 [render]=300)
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
        cmake --build "$build" -j "$(nproc)" --target fuzz_all
}

binary() { echo "$build/fuzz/fuzz_$1"; }

do_replay() {
    local t f passed=0 failed=0 log
    log=$(mktemp)
    for t in "${targets[@]}"; do
        for f in "$top/fuzz/corpus/$t"/*; do
            if "$(binary "$t")" "$f" >"$log" 2>&1; then
                passed=$((passed + 1))
            else
                failed=$((failed + 1))
                echo "FAILED: fuzz_$t ${f#"$top"/}"
                tail -n 30 "$log"
            fi
        done
        echo "fuzz_$t: corpus replayed"
    done
    rm -f "$log"
    echo "$passed passed, $failed failed"
    ((failed == 0))
}

do_short() {
    local t passed=0 failed=0 scratch
    scratch=$(mktemp -d)
    for t in "${targets[@]}"; do
        mkdir -p "$scratch/$t"
        # New inputs go to the scratch folder; the tree's corpus is only read.
        if "$(binary "$t")" -runs="${shortRuns[$t]}" -seed=1 -max_len="${maxLen[$t]}" \
            -artifact_prefix="$scratch/$t-" -dict="$top/fuzz/$t.dict" \
            "$scratch/$t" "$top/fuzz/corpus/$t" >"$scratch/$t.log" 2>&1; then
            passed=$((passed + 1))
            echo "fuzz_$t: $(grep -E '^#[0-9]+[[:space:]]+DONE' "$scratch/$t.log" | tail -n 1)"
        else
            failed=$((failed + 1))
            echo "FAILED: fuzz_$t after $(grep -cE '^#[0-9]+' "$scratch/$t.log") reports"
            tail -n 40 "$scratch/$t.log"
            ls "$scratch/$t-"* 2>/dev/null
        fi
    done
    rm -rf "$scratch"
    echo "$passed passed, $failed failed"
    ((failed == 0))
}

do_campaign() {
    local runs=${1:?campaign RUNS [JOBS] [TARGET...]} jobs=${2:-$(nproc)}
    shift 2 2>/dev/null || shift $#
    local chosen=("$@")
    ((${#chosen[@]})) || chosen=("${targets[@]}")
    local dir=${LAIRS_FUZZ_DIR:-$build/campaign} t w
    # The campaign runs copies, so that the build may go on meanwhile.
    mkdir -p "$dir/bin"
    for t in "${chosen[@]}"; do cp "$(binary "$t")" "$dir/bin/"; done
    for t in "${chosen[@]}"; do
        mkdir -p "$dir/$t" "$dir/findings/$t" "$dir/logs"
        local began=$SECONDS pids=() stamp
        stamp=$(date +%s)
        for ((w = 0; w < jobs; w++)); do
            "$dir/bin/fuzz_$t" -runs=$((runs / jobs)) -seed=$((1000 * w + 7)) \
                -max_len="${maxLen[$t]}" -dict="$top/fuzz/$t.dict" -reload=30 \
                -artifact_prefix="$dir/findings/$t/" -print_final_stats=1 \
                "$dir/$t" "$top/fuzz/corpus/$t" >"$dir/logs/$t-$stamp-$w.log" 2>&1 &
            pids+=($!)
        done
        local bad=0
        for w in "${pids[@]}"; do wait "$w" || bad=$((bad + 1)); done
        local done_runs
        done_runs=$(sed -nE 's/^stat::number_of_executed_units: *([0-9]+)/\1/p' \
            "$dir/logs/$t-$stamp"-*.log | awk '{s += $1} END {print s + 0}')
        local secs=$((SECONDS - began))
        echo "fuzz_$t: $done_runs runs in ${secs} s on $jobs workers" \
            "($((done_runs / (secs > 0 ? secs : 1))) a second), $bad workers stopped by a finding," \
            "corpus $(ls "$dir/$t" | wc -l) files, findings: $(ls "$dir/findings/$t" | wc -l)"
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
    sed -n '2,17p' "$0" >&2
    exit 2
    ;;
esac
