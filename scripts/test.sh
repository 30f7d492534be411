#!/usr/bin/env bash
# Sets up, builds and runs every test: the plain build (with the real-window test), then the
# same tests built with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$top/scripts/setup.sh" --tests
jobs=$(nproc)

echo "== plain build"
(cd "$top/build" && ctest --output-on-failure -j "$jobs")

echo "== sanitizer build"
cmake -S "$top" -B "$top/build-sanitize" -DCMAKE_BUILD_TYPE=Debug -DLAIRS_SANITIZE=ON \
    -DLAIRS_WINDOW_TEST=OFF >/dev/null
cmake --build "$top/build-sanitize" -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd "$top/build-sanitize" && ctest --output-on-failure -j "$jobs")
