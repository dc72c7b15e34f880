#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (headless).
# REPEAT=N runs each test up to N times, stopping at its first failure
# (a check that the suite is stable under parallel load); JOBS sets how many
# build steps and tests run at once (all cores by default).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
REPEAT="${REPEAT:-1}"
if ! [[ "$REPEAT" =~ ^[1-9][0-9]*$ ]]; then
  echo "REPEAT must be a whole number of at least 1, not '$REPEAT'" >&2
  exit 2
fi
bash "$ROOT/scripts/deps.sh"
bash "$ROOT/scripts/build.sh"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
export QT_QPA_PLATFORM=offscreen
repeat=()
if [ "$REPEAT" -gt 1 ]; then repeat=(--repeat "until-fail:$REPEAT"); fi
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "${JOBS:-$(nproc)}" "${repeat[@]}"
