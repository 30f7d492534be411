#!/usr/bin/env bash
# Installs the Debian packages the game needs (as root, or through sudo -n) and builds the game
# alone in build/. With --tests it installs what the tests need as well (and the browser tests'
# playwright-core and axe-core, kept in tests/web/vendor as npm ships them) and builds nothing: scripts/test.sh builds each of
# its configurations itself. With --web it installs only what the web page needs and builds
# the site in build-web/site (scripts/web.sh).
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

tests=0 web=0
[[ "${1:-}" == "--tests" ]] && tests=1
[[ "${1:-}" == "--web" ]] && web=1

packages=(cmake g++ make pkg-config libsdl2-dev libpng-dev)
if ((tests)); then
    # GoogleTest and Google Benchmark; for the real-window test Xvfb, xdotool, xwd (x11-apps),
    # xwininfo (x11-utils), ImageMagick and python3 (it sends the window its close request);
    # clang-format for the format check; for the web page and its browser tests emscripten,
    # Chromium, Node.js and npm.
    packages+=(libgtest-dev libbenchmark-dev xvfb xdotool x11-apps x11-utils imagemagick python3
        clang-format emscripten chromium nodejs)
    # A Node.js from elsewhere brings its own npm, which Debian's npm package cannot join.
    command -v npm >/dev/null || packages+=(npm)
    # clang 14 with its runtimes for the fuzz targets.
    packages+=(clang-14 libclang-rt-14-dev)
fi
# The web page: emscripten builds it, Node.js serves it.
((web)) && packages=(cmake make emscripten nodejs)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# apt-get with the given words, as root or through sudo -n. When another program holds apt's
# lock (an unattended upgrade, a package manager's window) it is waited for, saying so, for up
# to LAIRS_APT_WAIT seconds (300); after that the run ends naming the program that holds it.
apt_run() {
    local err code holder waited=0 limit=${LAIRS_APT_WAIT:-300}
    err=$(mktemp)
    while :; do
        "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "$@" 2>"$err" && code=0 || code=$?
        if ((code == 0)) || ! grep -q "Could not get lock" "$err"; then
            cat "$err" >&2
            rm -f "$err"
            return "$code"
        fi
        holder=$(sed -nE 's/.*held by process ([0-9]+( \([^)]*\))?).*/process \1/p' "$err" | head -n 1)
        if ((waited >= limit)); then
            echo "setup: apt is still in use by another program${holder:+, $holder}, after ${waited} s." >&2
            echo "setup: let it finish (or end it), then run this again." >&2
            rm -f "$err"
            exit 1
        fi
        ((waited == 0)) &&
            echo "setup: apt is in use by another program${holder:+, $holder}; waiting for it to finish (up to ${limit} s)..." >&2
        sleep 5
        waited=$((waited + 5))
    done
}

if ((${#missing[@]})); then
    as_root=()
    if [[ $(id -u) != 0 ]] && command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
        as_root=(sudo -n)
    fi
    if [[ $(id -u) == 0 || ${#as_root[@]} -gt 0 ]]; then
        apt_run update -qq
        apt_run install -y -qq "${missing[@]}"
    else
        echo "These packages are missing. Install them, then run this again:"
        echo "  sudo apt-get install -y ${missing[*]}"
        exit 1
    fi
fi

if ((tests)); then
    # The browser tests' packages, playwright-core and axe-core (the accessibility checker),
    # are the registry's own tarballs kept in tests/web/vendor (the lock file holds their
    # checksums), so this needs no network and works behind a proxy whose certificate a new
    # machine does not know. Should it fail, only the browser tests fail (saying so) and every
    # other test still runs.
    if ! (cd "$top/tests/web" && npm ci --offline --no-audit --no-fund --loglevel=error); then
        echo "setup: npm ci failed in tests/web: the browser tests cannot run"
    fi
elif ((web)); then
    # emcc's link step runs Debian's node modules (acorn), which a node from elsewhere does not
    # look for by itself.
    export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
    emcmake cmake -S "$top" -B "$top/build-web" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$top/build-web" -j "$(nproc)"
else
    cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$top/build" -j "$(nproc)" --target lairs
fi
