#!/usr/bin/env bash
# Runs the browser tests (the files named, or every one) and closes with "N passed, N failed".
# Needs the site (scripts/web.sh --build) and lairs-replay (LAIRS_REPLAY, or build/).
# The files run side by side, LAIRS_BROWSER_JOBS at once (half the cores, at least one): each
# has its own server on a free port, its own Chromium with a profile of its own and its own
# scratch folders. Each file's output is shown whole when it ends.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
passed=0 failed=0 status=0
if [[ ! -d "$here/node_modules/playwright-core" ]]; then
    echo "playwright-core is not installed: run npm ci in tests/web (the test command's set-up does)"
    echo "0 passed, 1 failed"
    exit 1
fi
files=("$@")
((${#files[@]})) || files=("$here"/*.test.mjs)
limit=${LAIRS_BROWSER_JOBS:-$((($(nproc) + 1) / 2))}
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
declare -A log_of=()

# The counts of a finished file, its output shown.
collect() {
    local log=$1 code=$2 p f
    cat "$log"
    ((code == 0)) || status=1
    p=$(sed -nE 's/^# pass ([0-9]+)$/\1/p' "$log" | tail -n 1)
    f=$(sed -nE 's/^# fail ([0-9]+)$/\1/p' "$log" | tail -n 1)
    passed=$((passed + ${p:-0}))
    failed=$((failed + ${f:-0}))
}

running=0 n=0
for file in "${files[@]}"; do
    if ((running >= limit)); then
        wait -n -p done_pid
        code=$?
        collect "${log_of[$done_pid]}" "$code"
        running=$((running - 1))
    fi
    n=$((n + 1))
    log="$logs/$n.log"
    node --test "$file" >"$log" 2>&1 &
    log_of[$!]=$log
    running=$((running + 1))
done
while ((running > 0)); do
    wait -n -p done_pid
    code=$?
    collect "${log_of[$done_pid]}" "$code"
    running=$((running - 1))
done
((status != 0 && failed == 0)) && failed=1
echo "$passed passed, $failed failed"
exit $status
