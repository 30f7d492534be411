#!/usr/bin/env bash
# Installs the Debian packages the game needs (as root, or through sudo -n) and builds the game
# alone in build/. With --tests it installs what the tests need as well and builds nothing:
# scripts/test.sh builds each of its configurations itself.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

tests=0
[[ "${1:-}" == "--tests" ]] && tests=1

packages=(cmake g++ make pkg-config libsdl2-dev libpng-dev)
if ((tests)); then
    # GoogleTest and Google Benchmark; for the real-window test Xvfb, xdotool, xwd (x11-apps), xwininfo (x11-utils),
    # ImageMagick and python3 (it sends the window its close request); clang-format for the
    # format check.
    packages+=(libgtest-dev libbenchmark-dev xvfb xdotool x11-apps x11-utils imagemagick python3
        clang-format)
    # clang 14 with its runtimes for the fuzz targets.
    packages+=(clang-14 libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    if [[ $(id -u) == 0 ]]; then
        apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
    elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
        sudo -n apt-get update -qq
        sudo -n env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
    else
        echo "These packages are missing. Install them, then run this again:"
        echo "  sudo apt-get install -y ${missing[*]}"
        exit 1
    fi
fi

if ((!tests)); then
    cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$top/build" -j "$(nproc)" --target lairs
fi
