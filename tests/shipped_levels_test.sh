#!/usr/bin/env bash
# The shipped levels: lairs-check finds every one well-formed and solved, and the tape of its
# solutions, played from the title menu by lairs-replay, reaches the end screen with the
# completion line in exactly the frames the solver counted. The tape is the one kept in
# tests/solutions/shipped.tape (all but its first line, which names the file read): the
# solver's ways stay what they were.
#
# usage: shipped_levels_test.sh LAIRS_CHECK LAIRS_REPLAY GAME_DIR
set -u

fail() {
    echo "FAIL: $*"
    exit 1
}

[ $# -eq 3 ] || fail "usage: shipped_levels_test.sh LAIRS_CHECK LAIRS_REPLAY GAME_DIR"
check=$(realpath "$1") || fail "no lairs-check at $1"
replay=$(realpath "$2") || fail "no lairs-replay at $2"
game=$(realpath "$3") || fail "no game folder at $3"
tmp=$(mktemp -d) || fail "no temporary folder"
trap 'rm -rf "$tmp"' EXIT

"$check" "$game/Chars/levels.txt" --solution "$tmp/tape" || fail "lairs-check found faults"
expected=$(dirname "$(realpath "$0")")/solutions/shipped.tape
tail -n +2 "$tmp/tape" | cmp -s - "$expected" ||
    fail "the tape differs from $expected: $(tail -n +2 "$tmp/tape" | diff "$expected" - | head -n 6)"
frames=$(sed -n 's/^# frames: //p' "$tmp/tape")
[ -n "$frames" ] || fail "the tape has no frame count"

# lairs-replay reads Chars/ from its working folder and writes only the dump, which goes to tmp.
(cd "$game" && "$replay" "$tmp/tape" --dump "$tmp/dump.json" --max-frames $((frames + 1000))) ||
    fail "lairs-replay failed"
dump="$tmp/dump.json"
grep -Eq '"End": "(tape|exit)"' "$dump" || fail "the run ended early: $(head -c 120 "$dump")"
grep -q '"GameComplete": 1' "$dump" || fail "GameComplete is not 1"
grep -q '"LevelName": "End\."' "$dump" || fail "the end screen was not reached"
grep -q "\"Frames\": $frames," "$dump" || fail "the run took other than $frames frames"
echo "PASS: every shipped level played to its exit, $frames frames in all"
