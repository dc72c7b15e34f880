#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (into build-sanitize/, the
# folder of scripts/test.sh SANITIZE=1) and runs
# each one over its corpus for the given number of seconds (default 60):
#   scripts/fuzz.sh [seconds]
# FUZZ_JOBS targets run at once (default 2); FUZZ_TARGETS="a b" runs only
# those. Each target's corpus grows in build-sanitize/corpus/<target>, seeded from
# fuzz/corpus/<target> and the sample files of data/. A finding (crash, leak,
# sanitizer report, time-out, failed cross-check) fails the script and names
# the input left in build-sanitize/findings/.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SECONDS_EACH="${1:-60}"
BUILD_DIR="${FUZZ_BUILD_DIR:-$ROOT/build-sanitize}"
JOBS="${JOBS:-$(nproc)}"
FUZZ_JOBS="${FUZZ_JOBS:-2}"

bash "$ROOT/scripts/deps.sh" clang
CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKV_SANITIZE=ON -DKV_FUZZ=ON \
  >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS" --target kv_fuzz_all

# Every target of fuzz/: each is built from the source file of its name.
ALL_TARGETS=()
for src in "$ROOT"/fuzz/fuzz_*.cpp; do ALL_TARGETS+=("$(basename "$src" .cpp)"); done
read -r -a TARGETS <<<"${FUZZ_TARGETS:-${ALL_TARGETS[*]}}"

# Sample files that seed a target beside its own seeds.
data_seeds() {
  case "$1" in
    fuzz_ini_index) echo "$ROOT/data/rht300.cfg $ROOT/data/trnsduc.cfg $ROOT/data/products.dat" ;;
    fuzz_script_loader) echo "$ROOT/data/rht300.cfg" ;;
    fuzz_products) echo "$ROOT/data/products.dat" ;;
    fuzz_report_template) echo "$ROOT"/reports/templates/*.rpt ;;
  esac
}

# Longest input worth trying: scripts are scanned once per key.
max_len() {
  case "$1" in
    fuzz_ini_index | fuzz_script_loader) echo 4096 ;;
    fuzz_products) echo 16384 ;;
    fuzz_echo_files | fuzz_echo_stream) echo 16384 ;;
    *) echo 4096 ;;
  esac
}

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
export QT_QPA_PLATFORM=offscreen

run_one() {
  local t="$1" corpus="$BUILD_DIR/corpus/$1" seeds="$BUILD_DIR/seeds/$1" log="$BUILD_DIR/logs/$1.log"
  mkdir -p "$corpus" "$seeds" "$BUILD_DIR/logs" "$BUILD_DIR/findings/$t"
  rm -f "$seeds"/*
  if [ -d "$ROOT/fuzz/corpus/$t" ]; then cp "$ROOT/fuzz/corpus/$t"/* "$seeds"/ 2>/dev/null || true; fi
  for f in $(data_seeds "$t"); do cp "$f" "$seeds"/; done
  local status=0
  (cd "$BUILD_DIR/findings/$t" &&
    "$BUILD_DIR/fuzz/$t" -max_total_time="$SECONDS_EACH" -timeout=20 -rss_limit_mb=2560 -max_len="$(max_len "$t")" \
      -print_final_stats=1 "$corpus" "$seeds") >"$log" 2>&1 || status=$?
  local execs
  execs="$(grep -ao "stat::number_of_executed_units: *[0-9]*" "$log" | grep -o '[0-9]*$' || echo "?")"
  if [ "$status" -eq 0 ]; then
    echo "PASS $t: $execs executions in ${SECONDS_EACH} s"
  else
    echo "FAIL $t (exit $status): see $log; inputs in $BUILD_DIR/findings/$t"
    tail -n 30 "$log" | sed "s/^/  $t: /"
  fi
  return "$status"
}
export -f run_one data_seeds max_len
export ROOT BUILD_DIR SECONDS_EACH

results="$(printf '%s\n' "${TARGETS[@]}" | xargs -P "$FUZZ_JOBS" -I{} bash -c 'run_one {}' || true)"
echo "$results"
passed="$(grep -c '^PASS' <<<"$results" || true)"
failed="$(grep -c '^FAIL' <<<"$results" || true)"
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$passed" -eq "${#TARGETS[@]}" ]
