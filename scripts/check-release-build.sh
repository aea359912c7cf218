#!/usr/bin/env bash
# Builds everything the project compiles (the terminal, the tools, the tests, the benchmarks and
# the fuzz targets' replay) as a Release build with warnings refused, without running it. GCC's
# optimiser at -O3 warns where the sanitized Debug build of ./test.sh cannot (-Wrestrict,
# -Wstringop-overflow, -Wmaybe-uninitialized), so CI runs this after ./test.sh and a new warning
# fails the run. The build folder is its own: ./run.sh's build/release holds the program only.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
build=build/release-check
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZUVO_WERROR=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)"
