#!/usr/bin/env bash
# Sets up, builds and runs every test, stage by stage: the set-up (scripts/setup.sh --tests); the
# format check of the C++ and JavaScript files; the layout rules; the plain build and its tests
# (the real-window tests among them); the same tests built with AddressSanitizer and
# UndefinedBehaviorSanitizer; the fuzz targets built with clang, their corpus replayed and a
# short run of each; the page's unit tests in Node; the site built with emscripten, the page's
# size and its tests in Chromium; lairs-replay built for Node.js and held to the native one tape
# for tape.
# The closing lines sum up every stage, and the very last one is "N passed, N failed" over all
# of them; the exit status is 0 only when nothing failed.
#
# To add a stage, call `stage NAME COMMAND...` below. A stage's tests are what its output's
# last count says, either ctest's "...tests passed, N tests failed out of M" or a line
# "N passed, N failed" of its own; a command that prints neither counts as one test, passed
# when it exits 0. A command that exits non-zero has at least one failure, whatever it printed,
# and a ctest that finds no tests is a failure.
# `step NAME COMMAND...` is for what the stages need (a build): it counts no tests, and when it
# fails the summary says so and nothing after it runs.
set -uo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc)
# With four cores or more, the builds the later stages need run beside the stages before them.
overlap=$((jobs >= 4))
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

summary=()
passed=0
failed=0
began=

# The time from $1 to $2 (default now), both EPOCHREALTIME's, in seconds to a tenth.
seconds() {
    local from=${1//[!0-9]/} to=${2:-$EPOCHREALTIME}
    to=${to//[!0-9]/}
    local us=$((10#$to - 10#$from))
    printf '%d.%d s' $((us / 1000000)) $((us / 100000 % 10))
}

finish() {
    # A step still running beside the stages is waited for: nothing writes on after the run.
    wait
    echo
    echo "== summary"
    local line
    for line in "${summary[@]}"; do echo "$line"; done
    [[ -n $began ]] && echo "everything after the set-up: $(seconds "$began")"
    echo "$passed passed, $failed failed"
    ((failed == 0))
    exit
}

# A process and everything it started, ended (the steps running beside the stages, when the
# run is stopped).
end_tree() {
    local child
    # (Read from /proc: a new machine may have no ps.)
    for child in $(cat /proc/"$1"/task/*/children 2>/dev/null); do end_tree "$child"; done
    kill "$1" 2>/dev/null
}
declare -A later_pid=() later_command=() later_began=()
trap 'for pid in "${later_pid[@]}"; do end_tree "$pid"; done; exit 130' INT TERM

# The summary's line of a step that ended with code $2 after the time $3; a failed one ends the
# run.
stepped() {
    local name=$1 code=$2 time=$3
    if ((code != 0)); then
        summary+=("$name: FAILED after $time, nothing after it was run")
        failed=$((failed + 1))
        finish
    fi
    summary+=("$name: done, $time")
}

# later NAME COMMAND...: starts the step NAME now, in the background and at a lower priority,
# beside the stages that follow; its output is kept until `step NAME` waits for it and shows it.
# With fewer than four cores it only waits: `step NAME` runs it then, as any step.
later() {
    local name=$1
    shift
    if ((overlap)); then
        later_began[$name]=$EPOCHREALTIME
        (
            renice -n 10 -p "$BASHPID" >/dev/null 2>&1
            "$@"
            code=$?
            echo "$EPOCHREALTIME" >"$logs/$BASHPID.end"
            exit $code
        ) >"$logs/$name.out" 2>&1 &
        later_pid[$name]=$!
    else
        later_command[$name]=$(printf '%q ' "$@")
    fi
}

# step NAME COMMAND...: runs COMMAND; on failure the summary says so and the run ends.
# step NAME: the step `later` started; waits for it, then the same.
step() {
    local name=$1 start=$EPOCHREALTIME code pid
    shift
    echo "== $name"
    if (($# == 0)) && [[ -n ${later_pid[$name]:-} ]]; then
        pid=${later_pid[$name]}
        wait "$pid"
        code=$?
        unset "later_pid[$name]"
        cat "$logs/$name.out"
        stepped "$name" "$code" "$(seconds "${later_began[$name]}" "$(cat "$logs/$pid.end" 2>/dev/null)") beside the stages before it, $(seconds "$start") waited for"
        return
    fi
    if (($# == 0)); then
        eval "${later_command[$name]}"
    else
        "$@"
    fi
    stepped "$name" $? "$(seconds "$start")"
}

# stage NAME COMMAND...: runs COMMAND, shows its output and counts its tests.
stage() {
    local name=$1 log code p f counts names start=$EPOCHREALTIME
    shift
    log="$logs/$(printf '%s' "$name" | tr -c 'A-Za-z0-9' _).log"
    echo "== $name"
    "$@" 2>&1 | tee "$log"
    code=${PIPESTATUS[0]}
    counts=$(sed -nE \
        -e 's/.*tests passed, ([0-9]+) tests? failed out of ([0-9]+).*/ctest \1 \2/p' \
        -e 's/^([0-9]+) passed, ([0-9]+) failed$/own \1 \2/p' \
        -e 's/^No test(s were found| configuration file found).*/ctest 0 0/p' "$log" | tail -n 1)
    case $counts in
    ctest*) read -r _ f p <<<"$counts" && p=$((p - f)) ;;
    own*) read -r _ p f <<<"$counts" ;;
    *) if ((code == 0)); then p=1 f=0; else p=0 f=1; fi ;;
    esac
    ((code != 0 && f == 0)) && f=1
    # ctest that found no test at all has not shown anything to pass.
    [[ $counts == "ctest 0 0" ]] && f=1
    names=$(sed -nE '/The following tests FAILED:/,/^$/ s/^[[:space:]]*[0-9]+ - ([^ ]+).*/\1/p' "$log" |
        tr '\n' ' ')
    summary+=("$name: $p passed, $f failed, $(seconds "$start")${names:+ (${names% })}")
    passed=$((passed + p))
    failed=$((failed + f))
}

step "set-up" "$top/scripts/setup.sh" --tests
began=$EPOCHREALTIME

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

build() {
    local dir=$1
    shift
    cmake -S "$top" -B "$dir" -DLAIRS_TESTS=ON "$@" >/dev/null && cmake --build "$dir" -j "$jobs"
}
ctest_in() { (cd "$1" && ctest --output-on-failure -j "$jobs"); }

# Every C++ and JavaScript file in the repository is as clang-format leaves it (with the
# .clang-format at the top, which has a section for each); the files it would change are named.
format_check() {
    local files file bad=0
    if git -C "$top" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        mapfile -t files < <(git -C "$top" ls-files '*.cpp' '*.h' '*.js' '*.mjs')
    else
        mapfile -t files < <(cd "$top" && find src tools tests fuzz bench web -name node_modules -prune -o \
            -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.js' -o -name '*.mjs' \) -print | sort)
    fi
    for file in "${files[@]}"; do
        [[ -f "$top/$file" ]] || continue
        if ! clang-format --dry-run -Werror "$top/$file" >/dev/null 2>&1; then
            echo "not formatted: $file (clang-format -i $file)"
            bad=$((bad + 1))
        fi
    done
    echo "format: ${#files[@]} files looked at, $bad not formatted"
    ((bad == 0))
}
stage "format" format_check
# The layout's rules, read from the includes: what the game's rules may take, no clock or
# exit() outside the backends, nothing of tools/ in src/, no circle between src/'s folders.
stage "layout rules" python3 "$top/tests/layout_test.py" "$top"

step "plain build" build "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
# The other builds go on beside the plain tests, whose window tests mostly wait.
later "sanitizer build" build "$top/build-sanitize" -DCMAKE_BUILD_TYPE=Debug -DLAIRS_SANITIZE=ON \
    -DLAIRS_WINDOW_TEST=OFF
later "fuzz build" "$top/scripts/fuzz.sh" build
later "site build" "$top/scripts/web.sh" --build
stage "plain tests" ctest_in "$top/build"

step "sanitizer build"
stage "sanitizer tests" ctest_in "$top/build-sanitize"

# The fuzz targets, built with clang: every corpus file replayed, then a short search each.
step "fuzz build"
stage "fuzz corpus" "$top/scripts/fuzz.sh" replay
stage "fuzz short run" "$top/scripts/fuzz.sh" short

# The page's pure modules (the level editor's work model), in Node.
stage "page unit tests" "$top/tests/unit/run.sh"

# The web page, in Debian's Chromium, against lairs-replay of the plain build.
step "site build"
# lairs-replay built for Node.js by the web build (beside the browser tests), held to the
# native one tape for tape (emcc's link runs Debian's node modules, hence NODE_PATH).
later "WebAssembly replay build" env NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}" \
    cmake --build "$top/build-web" --target lairs-replay -j "$jobs"
# The page's files, gzipped, within their budget.
stage "page size" node "$top/tests/web/size.mjs" "$top/build-web/site"
stage "browser tests" env LAIRS_REPLAY="$top/build/lairs-replay" \
    LAIRS_CHECK="$top/build/lairs-check" "$top/tests/web/run.sh"

step "WebAssembly replay build"
stage "WebAssembly replay" node "$top/tests/wasm_replay_test.mjs" "$top/build/lairs-replay" \
    "$top/build-web/node/lairs-replay.js" "$top/build/lairs-check"
finish
