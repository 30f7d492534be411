#!/usr/bin/env bash
# Runs the browser tests, one file after another, and closes with "N passed, N failed".
# Needs the site (scripts/web.sh --build) and lairs-replay (LAIRS_REPLAY, or build/).
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
passed=0 failed=0 status=0
if [[ ! -d "$here/node_modules/playwright-core" ]]; then
    echo "playwright-core is not installed: run npm ci in tests/web (the test command's set-up does)"
    echo "0 passed, 1 failed"
    exit 1
fi
for file in "$here"/*.test.mjs; do
    log=$(mktemp)
    node --test "$file" 2>&1 | tee "$log"
    ((PIPESTATUS[0] == 0)) || status=1
    p=$(sed -nE 's/^# pass ([0-9]+)$/\1/p' "$log" | tail -n 1)
    f=$(sed -nE 's/^# fail ([0-9]+)$/\1/p' "$log" | tail -n 1)
    rm -f "$log"
    passed=$((passed + ${p:-0}))
    failed=$((failed + ${f:-0}))
done
((status != 0 && failed == 0)) && failed=1
echo "$passed passed, $failed failed"
exit $status
