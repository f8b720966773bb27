#!/usr/bin/env bash
# Installs the Debian packages the build, tests and benchmarks need; skips the network when all are present.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  libfftw3-dev libsndfile1-dev libsoxr-dev libtinyxml-dev libcairo2-dev libpango1.0-dev libx11-dev
  lv2-dev liblilv-dev lilv-utils sordi xvfb xauth fonts-dejavu-core fonts-dejavu-extra
  libgtest-dev libgmock-dev libzita-convolver-dev
  clang libclang-rt-14-dev python3
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
