#!/usr/bin/env bash
# Configures and builds into build/ (Debug by default; BUILD_TYPE=Release for a release build).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
BUILD_TYPE="${BUILD_TYPE:-Debug}"
JOBS="${JOBS:-$(nproc)}"
# JOBS: build steps at once (every core by default).
# CMAKE_ARGS: further options for the configure step (e.g. -DKV_SANITIZE=ON;
# -DKV_CCACHE=OFF turns off the compiler cache, which CCACHE_DISABLE=1 in
# the environment also bypasses; -DKV_UNITY=OFF the libraries' batched
# compiles, -DKV_LLD=OFF the lld linker; -DKV_PCH=ON precompiled headers).
# shellcheck disable=SC2086
cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE" ${CMAKE_ARGS:-}
cmake --build "$BUILD_DIR" -j "$JOBS"
