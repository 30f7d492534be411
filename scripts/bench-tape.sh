#!/usr/bin/env bash
# Times lairs-replay as a whole process on the tape of sixteen zombies hunting for 400,000
# frames (bench/zombies): the wall time of each of RUNS runs (default 5), then min / median /
# max.
#
# usage: scripts/bench-tape.sh [LAIRS_REPLAY...]   (default build/lairs-replay)
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=${RUNS:-5}
(($#)) || set -- "$top/build/lairs-replay"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/Chars"
cp "$top"/game/Chars/{OUT_TEXT,picture,actor}.txt "$tmp/Chars/"
cp "$top/bench/zombies/levels.txt" "$tmp/Chars/"
for replay in "$@"; do
    replay=$(realpath "$replay")
    times=()
    for ((i = 0; i < runs; i++)); do
        start=$(date +%s%N)
        (cd "$tmp" && "$replay" "$top/bench/zombies/tape" --dump "$tmp/dump.json" >/dev/null)
        times+=("$((($(date +%s%N) - start) / 1000000))")
    done
    grep -q '"ZombiesOut": *1' "$tmp/dump.json" || { echo "the zombies never came out" >&2; exit 1; }
    printf '%s\n' "${times[@]}" | sort -n |
        awk -v r="$replay" '{ v[NR] = $1 } END { printf "%s: %d / %d / %d ms\n", r, v[1], v[int((NR + 1) / 2)], v[NR] }'
done
