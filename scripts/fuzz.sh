#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UBSan into build-fuzz/ (or $HALVANE_FUZZ_BUILD_DIR)
# and runs each (side by side) for a bounded time (first argument, in seconds; default 30). Fails on any crash or report.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
build=${HALVANE_FUZZ_BUILD_DIR:-$root/build-fuzz}
"$root/scripts/install-deps.sh"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DHALVANE_FUZZ=ON -DHALVANE_SANITIZE=ON -DHALVANE_TESTS=OFF -DHALVANE_BENCH=OFF \
  -DHALVANE_FUZZ_SECONDS="$seconds" >/dev/null
cmake --build "$build" --parallel
ctest --test-dir "$build/fuzz" --output-on-failure --parallel "$(nproc)" --timeout $((seconds + 300))
