#!/usr/bin/env bash
# Reference runs: what the program writes, draws and sends for a scripted
# user (tool/shell/tests/shell_reference_runs.cpp), kept in a folder so two
# builds can be compared.
#
#   scripts/reference_runs.sh OUT_DIR        run them with the build in
#                                            BUILD_DIR (default build/) into OUT_DIR
#   scripts/reference_runs.sh compare A B    compare two such folders: prints
#                                            "identical" (exit 0) or every
#                                            difference (exit 1)
#
# Outputs per bundled model: offline/ and online/ pictures of every editor
# page and the main window, wire.txt (every frame the simulated instrument
# received, the status messages, the connection panel, the boxes, step by
# step), offline.prm, upload.prm and reports/*.dbf (dates blanked); pty/ the
# kv_sim --record bytes of a run on a pseudo-terminal. Pictures whose PNG
# bytes differ are compared by their pixels.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
RUNS="$BUILD_DIR/tests/shell_reference_runs"
[ -x "$RUNS" ] || RUNS="$(find "$BUILD_DIR" -type f -name shell_reference_runs -perm -u+x | head -n1)"

usage() { sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }

if [ "${1:-}" = compare ]; then
  [ $# -eq 3 ] || usage
  a="$2" b="$3" status=0
  while IFS= read -r f; do
    if [ ! -e "$a/$f" ]; then echo "only in $b: $f"; status=1; continue; fi
    if [ ! -e "$b/$f" ]; then echo "only in $a: $f"; status=1; continue; fi
    cmp -s "$a/$f" "$b/$f" && continue
    if [[ "$f" == *.png ]] && [ -x "$RUNS" ] && "$RUNS" --same-pixels "$a/$f" "$b/$f"; then continue; fi
    echo "differs: $f"
    if [[ "$f" == *.txt ]]; then diff -u "$a/$f" "$b/$f" | head -n 40 || true; fi
    status=1
  done < <( (cd "$a" && find . -type f; cd "$b" && find . -type f) | sed 's|^\./||' | sort -u)
  [ $status -eq 0 ] && echo identical
  exit $status
fi

[ $# -eq 1 ] || usage
OUT="$(mkdir -p "$1" && cd "$1" && pwd)"
[ -x "$RUNS" ] || { echo "no shell_reference_runs in $BUILD_DIR: build first (scripts/build.sh)" >&2; exit 2; }
rm -rf "${OUT:?}"/*
KV_REFERENCE_OUT="$OUT" QT_QPA_PLATFORM=offscreen \
  ctest --test-dir "$BUILD_DIR" -R '^shell_reference_runs$' --output-on-failure
echo "reference runs written to $OUT"
