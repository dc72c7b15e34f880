#!/usr/bin/env bash
# Installs, only when missing, everything the build, the program and the tests need.
# "deps.sh clang" adds what the sanitizer build and the fuzz targets need.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build pkg-config
  ccache  # the compiler cache the build uses when it is there (cmake/KvBuildSpeed.cmake)
  lld  # the faster linker the build uses when it is there (the same file)
  qt6-base-dev qt6-serialport-dev libqt6sql6-sqlite
  libqt6svg6  # the SVG icon engine that draws the tool pictures
  libshp-dev libmodbus-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  socat xvfb xauth fonts-dejavu-core
  poppler-utils  # pdftoppm and pdftotext: the tests look at printed pages and PDF text
  python3
)

if [ "${1:-}" = clang ]; then
  PACKAGES+=(clang libclang-rt-dev llvm)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
