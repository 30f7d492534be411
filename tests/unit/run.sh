#!/usr/bin/env bash
# Runs the unit tests of the page's pure modules with Node's own test runner and closes with
# "N passed, N failed".
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
log=$(mktemp)
node --test "$here"/*.test.mjs 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
p=$(sed -nE 's/^# pass ([0-9]+)$/\1/p' "$log" | tail -n 1)
f=$(sed -nE 's/^# fail ([0-9]+)$/\1/p' "$log" | tail -n 1)
rm -f "$log"
f=${f:-0}
((status != 0 && f == 0)) && f=1
echo "${p:-0} passed, $f failed"
exit $status
