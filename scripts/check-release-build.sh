#!/usr/bin/env bash
# Builds the terminal and its tools as ./run.sh does, a Release build with warnings refused,
# without running them. GCC's optimiser at -O3 warns where the sanitized Debug build of ./test.sh
# cannot (-Wrestrict, -Wstringop-overflow, -Wmaybe-uninitialized), so CI runs this after
# ./test.sh and a new warning in the program's sources fails the run. It shares build/release
# with ./run.sh and the screenshot script.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZUVO_BUILD_TESTS=OFF -DZUVO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)"
