#!/usr/bin/env bash
# Installs what is missing, builds and renders; arguments go to the render program (none: built-in defaults).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" -DHALVANE_TESTS=OFF -DHALVANE_BENCH=OFF
build=${HALVANE_BUILD_DIR:-$root/build}
"$build/tools/halvane_render" "$@"
