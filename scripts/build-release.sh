#!/usr/bin/env bash
# Builds the terminal and its tools in build/release, a Release build with warnings refused: what
# ./run.sh and the screenshot script start, and what CI builds after ./test.sh, because GCC's
# optimiser at -O3 warns where the sanitized Debug build of the tests cannot (-Wrestrict,
# -Wstringop-overflow, -Wmaybe-uninitialized). The caller has installed what the build needs.
#
# A build folder this script configured before is not configured again: the build itself runs
# CMake again when a CMake file or the set of sources changed, so a second start spends no
# seconds on an unchanged configuration.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/release
options=(-DCMAKE_BUILD_TYPE=Release -DZUVO_BUILD_TESTS=OFF -DZUVO_BUILD_BENCH=OFF)
configured=0
if [ -f "$build/build.ninja" ] && [ -f "$build/CMakeCache.txt" ]; then
  configured=1
  for option in "${options[@]}"; do
    # -DNAME=VALUE is cached as NAME:TYPE=VALUE.
    name=${option#-D}
    name=${name%%=*}
    grep -qE "^$name:[A-Z]+=${option#*=}\$" "$build/CMakeCache.txt" || configured=0
  done
fi
if [ "$configured" -ne 1 ]; then
  cmake -S . -B "$build" -G Ninja "${options[@]}" >/dev/null
fi
cmake --build "$build" --parallel "$(nproc)"
