#!/usr/bin/env bash
# Configures and builds into build/ (or $HALVANE_BUILD_DIR) with Ninja; extra arguments go to CMake.
# $HALVANE_TARGET limits the build to one target.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${HALVANE_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
if [ -n "${HALVANE_TARGET:-}" ]; then
  cmake --build "$build" --parallel --target "$HALVANE_TARGET"
else
  cmake --build "$build" --parallel
fi
