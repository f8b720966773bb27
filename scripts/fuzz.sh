#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UBSan into build-fuzz/ (or $HALVANE_FUZZ_BUILD_DIR)
# and runs each (side by side) for a bounded time (first argument, in seconds; default 30; 0 skips the pass).
# Fails on any crash or report.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
case $seconds in
  '' | *[!0-9]*) echo "fuzz.sh: the fuzzing time must be a whole number of seconds, not '$seconds'" >&2; exit 2 ;;
esac
# libFuzzer reads -max_total_time=0 as "no limit".
if [ "$((10#$seconds))" -eq 0 ]; then
  echo "fuzz pass skipped (0 seconds)"
  exit 0
fi
build=${HALVANE_FUZZ_BUILD_DIR:-$root/build-fuzz}
"$root/scripts/install-deps.sh"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DHALVANE_FUZZ=ON -DHALVANE_SANITIZE=ON -DHALVANE_TESTS=OFF -DHALVANE_BENCH=OFF \
  -DHALVANE_FUZZ_SECONDS="$seconds" >/dev/null
cmake --build "$build" --parallel --target halvane_fuzzers
ctest --test-dir "$build/fuzz" --output-on-failure --parallel "$(nproc)" --timeout $((seconds + 300))
