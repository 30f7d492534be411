#!/usr/bin/env bash
# Makes the README's screenshots from the tapes in docs/ with lairs-replay in the shipped game
# folder. With --check it only tells whether the committed pictures are still what the game
# draws (the test command runs it so); without, it writes them anew.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
replay=${LAIRS_REPLAY:-$top/build/lairs-replay}
check=0
[[ "${1:-}" == "--check" ]] && check=1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp -r "$top/game/." "$scratch/"
status=0
for tape in "$top"/docs/*.tape; do
    name=$(basename "$tape" .tape)
    (cd "$scratch" && "$replay" "$tape" --screen "$name.png" >/dev/null)
    if ((check)); then
        if ! cmp -s "$scratch/$name.png" "$top/docs/$name.png"; then
            echo "docs/$name.png is not what the game draws now: run scripts/screenshots.sh"
            status=1
        fi
    else
        cp "$scratch/$name.png" "$top/docs/$name.png"
        echo "wrote docs/$name.png"
    fi
done
exit $status
