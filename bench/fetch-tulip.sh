#!/bin/sh
# Fetches the reference C library of the indicator benchmark (bench/IndexCalculateBench.cpp):
# Tulip Indicators as the npm package tulind 0.8.20 ships it, one amalgamated C file. The file
# goes into the build tree given (default: build/release) and is never committed; the benchmark
# compiles it when it is there at configure time (re-run cmake after fetching) and otherwise
# says the reference is missing. Never run by ./test.sh or ./run.sh.
#
# Usage: bench/fetch-tulip.sh [build-folder]
set -eu

build=${1:-build/release}
version=0.8.20
target="$build/tulip"
mkdir -p "$target"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

(cd "$work" && npm pack --silent "tulind@$version" >/dev/null)
tar -xzf "$work/tulind-$version.tgz" -C "$work" package/external/tiamalgamation.c
mv "$work/package/external/tiamalgamation.c" "$target/tiamalgamation.c"
echo "Tulip Indicators (tulind $version) in $target/tiamalgamation.c; re-run cmake for $build"
