#!/usr/bin/env bash
# Configures and builds into build/ (or $HALVANE_BUILD_DIR) with Ninja; extra arguments go to CMake.
# $HALVANE_TARGET limits the build to the targets it names (separated by spaces). CMAKE_BUILD_PARALLEL_LEVEL sets
# how many jobs run at once (Ninja's own choice otherwise, about one per processor).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${HALVANE_BUILD_DIR:-$root/build}
# A folder another user built in (the two commands run as root, say) would fail deep inside CMake.
if [ -e "$build" ] && { [ ! -w "$build" ] || { [ -e "$build/CMakeCache.txt" ] && [ ! -w "$build/CMakeCache.txt" ]; }; }
then
  echo "build.sh: the build folder $build belongs to $(stat -c %U "$build") and $(id -un) cannot write it:" \
    "build as $(stat -c %U "$build"), or remove the folder (sudo rm -rf '$build') and build again" >&2
  exit 1
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
# A bare --parallel would override the environment's level.
jobs=(--parallel)
[ -z "${CMAKE_BUILD_PARALLEL_LEVEL:-}" ] || jobs=()
if [ -n "${HALVANE_TARGET:-}" ]; then
  read -r -a targets <<<"$HALVANE_TARGET"
  cmake --build "$build" "${jobs[@]}" --target "${targets[@]}"
else
  cmake --build "$build" "${jobs[@]}"
fi
