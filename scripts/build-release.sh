#!/usr/bin/env bash
# Builds the terminal and its tools in build/release, a Release build with warnings refused: what
# ./run.sh and the screenshot script start, and what CI builds after ./test.sh, because GCC's
# optimiser at -O3 warns where the sanitized Debug build of the tests cannot (-Wrestrict,
# -Wstringop-overflow, -Wmaybe-uninitialized). The caller has installed what the build needs.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZUVO_BUILD_TESTS=OFF -DZUVO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)"
