#!/usr/bin/env bash
# Sets up and builds the web page into build-web/site (a .wasm, a .js and the page), then
# serves that folder on 127.0.0.1 and prints the address to open. PORT picks the port (8000
# unless it is taken: then a free one, and it says so). With --build it only builds.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
port=${PORT:-8000}
# A bad PORT is said before the build, not after it.
if [[ "${1:-}" != "--build" ]] && { ! [[ $port =~ ^[0-9]{1,5}$ ]] || ((10#$port > 65535)); }; then
    echo "scripts/web.sh: PORT must be a whole number from 0 to 65535 (0: any free port), not \"$port\"" >&2
    exit 2
fi
"$top/scripts/setup.sh" --web
[[ "${1:-}" == "--build" ]] && exit 0
exec node "$top/web/serve.mjs" "$top/build-web/site" "$port"
