#!/usr/bin/env bash
# Sets up, builds and starts the game in the shipped game folder.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$top/scripts/setup.sh"
cd "$top/game"
exec "$top/build/lairs"
