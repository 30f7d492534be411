#!/usr/bin/env bash
# Sets up and builds the web page into build-web/site (a .wasm, a .js and the page), then
# serves that folder on 127.0.0.1 and prints the address to open. PORT picks the port (8000
# unless it is taken). With --build it only builds.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$top/scripts/setup.sh" --web
[[ "${1:-}" == "--build" ]] && exit 0
exec node "$top/web/serve.mjs" "$top/build-web/site" "${PORT:-8000}"
