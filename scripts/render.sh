#!/usr/bin/env bash
# Installs what is missing, builds and renders; arguments go to the render program (none: built-in defaults).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
HALVANE_TARGET=halvane_render "$root/scripts/build.sh"
build=${HALVANE_BUILD_DIR:-$root/build}
"$build/Halvane.bundle/Contents/Linux-x86_64/halvane_render" "$@"
