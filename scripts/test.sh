#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (headless).
# REPEAT=N runs each test up to N times, stopping at its first failure
# (a check that the suite is stable under parallel load); JOBS sets how many
# build steps and tests run at once (all cores by default).
# SANITIZE=1 builds with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer in build-sanitize/ (which also builds the fuzz
# targets of fuzz/) and runs the suite there.
# Both may be given in the environment or as arguments:
#   scripts/test.sh SANITIZE=1
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
for arg in "$@"; do
  case "$arg" in
    SANITIZE=*) SANITIZE="${arg#SANITIZE=}" ;;
    REPEAT=*) REPEAT="${arg#REPEAT=}" ;;
    *) echo "unknown argument: $arg" >&2; exit 2 ;;
  esac
done
REPEAT="${REPEAT:-1}"
if ! [[ "$REPEAT" =~ ^[1-9][0-9]*$ ]]; then
  echo "REPEAT must be a whole number of at least 1, not '$REPEAT'" >&2
  exit 2
fi
if [ "${SANITIZE:-0}" = 1 ]; then
  bash "$ROOT/scripts/deps.sh" clang
  export BUILD_DIR="${BUILD_DIR:-$ROOT/build-sanitize}" CC=clang CXX=clang++
  export CMAKE_ARGS="${CMAKE_ARGS:-} -DKV_SANITIZE=ON -DKV_FUZZ=ON"
  export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
  export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
else
  bash "$ROOT/scripts/deps.sh"
fi
bash "$ROOT/scripts/build.sh"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
export QT_QPA_PLATFORM=offscreen
repeat=()
if [ "$REPEAT" -gt 1 ]; then repeat=(--repeat "until-fail:$REPEAT"); fi
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "${JOBS:-$(nproc)}" "${repeat[@]}"
