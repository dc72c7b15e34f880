#!/usr/bin/env bash
# Plants small faults in a scratch copy of the tree, one at a time, and
# reports which check catches each and how fast. Not part of CI: it builds
# every fault's fuzz target and runs it for a bounded time.
#
#   scripts/planted_faults.sh                 every fault of fuzz/planted_faults.txt
#   FAULTS="pf01 pf07" scripts/planted_faults.sh
#
# Each line of fuzz/planted_faults.txt (fields separated by " @@ "):
#   id @@ fuzz target @@ file @@ text in the file @@ text it becomes @@ unit test programs (blank-separated, or -) @@ note
# The text must occur exactly once in the file. A fault is:
#   1. applied to the scratch copy ($PF_SCRATCH/tree, refreshed from the
#      working tree: committed or not), then the fuzz target and the unit
#      tests of its line are built there (clang, sanitizers, ccache) and
#      the file is put back;
#   2. its unit tests run at once (ctest -R on the scratch build);
#   3. its fuzz target runs from its committed corpus (regression inputs
#      first, then -max_total_time=$PF_SECONDS, default 60, at most 300),
#      up to $PF_JOBS (default 3) targets at a time.
# The table at the end: fault, target, caught by (fuzz, unit tests, both or
# MISSED), seconds until the fuzz target stopped on it.
# Environment: PF_SCRATCH (default /work/scratch38), PF_SECONDS, PF_JOBS,
# JOBS (build jobs, default 3), PF_REUSE=1 (faults already built in that
# scratch folder run again without a new build).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SCRATCH="${PF_SCRATCH:-/work/scratch38}"
SECS="${PF_SECONDS:-60}"
[ "$SECS" -le 300 ] || SECS=300
PF_JOBS="${PF_JOBS:-3}"
JOBS="${JOBS:-3}"
LIST="$ROOT/fuzz/planted_faults.txt"
TREE="$SCRATCH/tree"
BUILD="$TREE/build-sanitize"
OUT="$SCRATCH/results"

# The same compiler cache entries serve the working tree's build and the
# scratch copy's: paths are taken relative to /work.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$ROOT")}" CCACHE_NOHASHDIR=1
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:quarantine_size_mb=16"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$ROOT/fuzz/lsan.supp:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen

mkdir -p "$TREE" "$OUT"
# The working tree as it stands, without build folders and Git's data.
tar -C "$ROOT" --exclude='./build*' --exclude='./.git' -cf - . | tar -C "$TREE" -xf -
SHAPELIB_SRC="$(find "$ROOT/build-sanitize/shapelib-src" -name dbfopen.c -printf '%h\n' -quit 2>/dev/null || true)"
CC=clang CXX=clang++ cmake -S "$TREE" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKV_SANITIZE=ON -DKV_FUZZ=ON \
  -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
  -DKV_SHAPELIB_SOURCE_DIR="$SHAPELIB_SRC" >/dev/null

# id target file old new tests note, one fault per call
field() { awk -v n="$2" 'BEGIN{FS=" @@ "} {print $n}' <<<"$1"; }

apply() {  # file old new -> 0 when applied (old occurs exactly once)
  python3 - "$1" "$2" "$3" <<'PY'
import sys
path, old, new = sys.argv[1], sys.argv[2].encode().decode('unicode_escape'), sys.argv[3].encode().decode('unicode_escape')
text = open(path, encoding='latin-1').read()
if text.count(old) != 1:
    sys.exit(1)
open(path, 'w', encoding='latin-1').write(text.replace(old, new))
PY
}

run_fuzz() {  # id target -> writes $OUT/<id>.fuzz: "caught <s>" or "held <s>"
  local id="$1" t="$2" bin="$OUT/bin/$1/$2" work="$OUT/work/$1"
  rm -rf "$work" && mkdir -p "$work/corpus" "$work/findings"
  local started=$SECONDS status=0
  mapfile -t regressions < <(find "$ROOT/fuzz/corpus/$t" -maxdepth 1 -name 'regression_*' 2>/dev/null | sort)
  if [ "${#regressions[@]}" -gt 0 ]; then
    (cd "$work/findings" && timeout $((SECS + 30)) "$bin" -timeout=20 -rss_limit_mb=2560 "${regressions[@]}") \
      >"$work/log" 2>&1 || status=$?
  fi
  if [ "$status" -eq 0 ]; then
    local len=4096
    case "$t" in fuzz_products | fuzz_echo_files | fuzz_echo_stream) len=16384 ;;
      fuzz_param_file | fuzz_flash_file | fuzz_prm_rows) len=1024 ;; esac
    (cd "$work/findings" && timeout $((SECS + 60)) "$bin" -max_total_time="$SECS" -timeout=20 -rss_limit_mb=2560 \
      -max_len=$len "$work/corpus" "$ROOT/fuzz/corpus/$t") >>"$work/log" 2>&1 || status=$?
  fi
  local took=$((SECONDS - started))
  if [ "$status" -ne 0 ]; then
    local why
    why="$(grep -aoE 'check failed: .{0,60}|ERROR: [A-Za-z]+Sanitizer: [a-z-]+|runtime error: .{0,40}|ERROR: libFuzzer: [a-z-]+' "$work/log" | head -n 1 | tr '|' '/')"
    echo "caught $took ${why:-exit $status}" >"$OUT/$id.fuzz"
  else
    echo "held $took" >"$OUT/$id.fuzz"
  fi
}
export -f run_fuzz
export OUT SECS ROOT

ids=()
while IFS= read -r line; do
  [[ -z "$line" || "$line" == \#* ]] && continue
  id="$(field "$line" 1)"
  if [ -n "${FAULTS:-}" ] && ! grep -qw -- "$id" <<<"$FAULTS"; then continue; fi
  ids+=("$id")
done <"$LIST"

queue=()
for id in "${ids[@]}"; do
  line="$(grep -m1 "^$id @@ " "$LIST")"
  t="$(field "$line" 2)" file="$(field "$line" 3)" old="$(field "$line" 4)" new="$(field "$line" 5)"
  tests="$(field "$line" 6)"
  # PF_REUSE=1: a fault built before (its target and unit-test verdict kept)
  # only runs again.
  if [ "${PF_REUSE:-0}" = 1 ] && [ -x "$OUT/bin/$id/$t" ] && [ -s "$OUT/$id.unit" ]; then
    rm -f "$OUT/$id.fuzz"
    queue+=("$id $t")
    continue
  fi
  rm -f "$OUT/$id".*
  cp "$TREE/$file" "$OUT/pristine"
  if ! apply "$TREE/$file" "$old" "$new"; then
    echo "not-applied" >"$OUT/$id.unit"
    echo "$id: the text was not found exactly once in $file" >&2
    continue
  fi
  targets=("$t")
  if [ -n "$tests" ] && [ "$tests" != "-" ]; then read -r -a more <<<"$tests"; targets+=("${more[@]}"); fi
  if ! cmake --build "$BUILD" -j "$JOBS" --target "${targets[@]}" >"$OUT/$id.build" 2>&1; then
    cp "$OUT/pristine" "$TREE/$file"
    echo "build-failed" >"$OUT/$id.unit"
    echo "$id: does not build (see $OUT/$id.build)" >&2
    continue
  fi
  mkdir -p "$OUT/bin/$id" && cp "$BUILD/fuzz/$t" "$OUT/bin/$id/"
  unit="-"
  if [ -n "$tests" ] && [ "$tests" != "-" ]; then
    regex="^($(tr ' ' '|' <<<"$tests"))\$"
    if (cd "$BUILD" && timeout 600 ctest -R "$regex" -j "$JOBS" --timeout 120 >"$OUT/$id.ctest" 2>&1); then
      unit="held"
    else
      unit="caught:$( (grep -aoE '[a-z_0-9]+ \.*\*+(Failed|Exception|Subprocess aborted|Timeout)' "$OUT/$id.ctest" || true) | awk '{print $1}' | tr '\n' ',' | sed 's/,$//')"
      [ "$unit" = "caught:" ] && unit="caught:$tests"
    fi
  fi
  echo "$unit" >"$OUT/$id.unit"
  cp "$OUT/pristine" "$TREE/$file"
  queue+=("$id $t")
  echo "$id built ($t); unit tests: $unit" >&2
done
# Put back what the last fault's build left.
cmake --build "$BUILD" -j "$JOBS" --target kv_fuzz_all >/dev/null 2>&1 || true

printf '%s\n' "${queue[@]}" | xargs -P "$PF_JOBS" -L 1 bash -c 'run_fuzz "$0" "$1"'

echo
echo "| fault | target | change | caught by | seconds |"
echo "|---|---|---|---|---|"
missed=0
for id in "${ids[@]}"; do
  line="$(grep -m1 "^$id @@ " "$LIST")"
  t="$(field "$line" 2)" note="$(field "$line" 7)"
  unit="$(cat "$OUT/$id.unit" 2>/dev/null || echo '?')"
  fuzz="$(cat "$OUT/$id.fuzz" 2>/dev/null || echo 'none')"
  by="" secs="-"
  case "$fuzz" in caught*) by="fuzz ($(cut -d' ' -f3- <<<"$fuzz"))"; secs="$(cut -d' ' -f2 <<<"$fuzz")" ;; esac
  case "$unit" in caught:*) by="${by:+$by; }unit tests (${unit#caught:})" ;; not-applied | build-failed) by="$unit" ;; esac
  if [ -z "$by" ]; then by="MISSED"; missed=$((missed + 1)); fi
  echo "| $id | $t | $note | $by | $secs |"
done
echo "planted faults: ${#ids[@]}, missed $missed"
