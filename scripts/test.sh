#!/usr/bin/env bash
# Installs what is missing, builds, runs a bounded fuzz pass over the file readers, then every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" -DHALVANE_TESTS=ON -DHALVANE_BENCH=ON "$@"
"$root/scripts/fuzz.sh" "${HALVANE_FUZZ_SECONDS:-30}"
build=${HALVANE_BUILD_DIR:-$root/build}
ctest --test-dir "$build" --output-on-failure --no-tests=error --parallel "$(nproc)" --timeout 900
