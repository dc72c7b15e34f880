#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (into build-sanitize/, the
# folder of scripts/test.sh SANITIZE=1) and runs each one over its corpus:
#   scripts/fuzz.sh [seconds]        each target for that long (default 60)
# The environment chooses the rest:
#   FUZZ_JOBS=n        targets run at once (default 2); each is one process
#   FUZZ_FORK=n        each target runs as n worker processes sharing its
#                      corpus (libFuzzer -fork=n); FUZZ_RUNS then counts the
#                      executions of all its workers together
#   FUZZ_TARGETS="a b" only those targets
#   FUZZ_RUNS=n        each target stops after n executions instead (the long
#                      run: FUZZ_RUNS=10000000, seconds then only bound a target)
#   FUZZ_MERGE=1       afterwards each target's corpus is minimised
#                      (-merge=1) back into fuzz/corpus/<target>, to commit
# Each target starts from its committed corpus fuzz/corpus/<target> (and the
# sample files of data/) and grows its corpus in build-sanitize/corpus/<target>.
# A finding (crash, leak, sanitizer report, time-out, failed cross-check)
# fails the script and names the input left in build-sanitize/findings/.
# The last line of each target's log (build-sanitize/logs/<target>.log) and
# the summary give executions, executions per second and coverage.
#
# The dBASE targets compile shapelib's dbfopen.c and safileio.c with the
# sanitizers and coverage when Debian's source package of the installed
# shapelib can be fetched (see shapelib_source below); otherwise they use the
# system library, which the fuzzer cannot see into, and say so.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SECONDS_EACH="${1:-60}"
BUILD_DIR="${FUZZ_BUILD_DIR:-$ROOT/build-sanitize}"
JOBS="${JOBS:-$(nproc)}"
FUZZ_JOBS="${FUZZ_JOBS:-2}"
FUZZ_RUNS="${FUZZ_RUNS:-}"
FUZZ_MERGE="${FUZZ_MERGE:-0}"
FUZZ_FORK="${FUZZ_FORK:-}"

bash "$ROOT/scripts/deps.sh" clang

# shapelib's source as Debian ships it for the installed libshp-dev, unpacked
# into $BUILD_DIR/shapelib-src (fetched once): the machine's own Debian
# archives, asked for source packages through a private apt list, so the
# system's apt configuration stays as it is. Prints the folder holding
# dbfopen.c, or nothing when the source cannot be had.
shapelib_source() {
  local dest="$BUILD_DIR/shapelib-src" apt="$BUILD_DIR/apt-src"
  local found
  found="$(find "$dest" -name dbfopen.c -print -quit 2>/dev/null || true)"
  if [ -n "$found" ]; then dirname "$found"; return; fi
  local version
  version="$(dpkg-query -W -f='${source:Package}=${source:Version}' libshp-dev 2>/dev/null || true)"
  [ -n "$version" ] || return 0
  # Asked once per build folder: remove $apt/unavailable to ask again.
  if [ "$(cat "$apt/unavailable" 2>/dev/null)" = "$version" ]; then
    echo "note: the dBASE targets use the system shapelib (no source of $version, see $apt/log)" >&2
    return 0
  fi
  rm -rf "$apt" && mkdir -p "$apt/lists/partial" "$apt/parts" "$apt/download"
  : >"$apt/sources.list"
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] && grep -E '^deb\s' "$f" | sed -E 's/^deb(\s)/deb-src\1/' >>"$apt/sources.list"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && sed -E 's/^Types:.*/Types: deb-src/' "$f" >"$apt/parts/$(basename "$f")"
  done
  local opts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/parts"
    -o "Dir::State::Lists=$apt/lists" -o Debug::NoLocking=1 -qq)
  if timeout 60 apt-get "${opts[@]}" update >"$apt/log" 2>&1 &&
    (cd "$apt/download" && timeout 60 apt-get "${opts[@]}" source --download-only "$version") >>"$apt/log" 2>&1; then
    rm -rf "$dest" && mkdir -p "$dest"
    if command -v dpkg-source >/dev/null; then
      (cd "$apt/download" && dpkg-source -x ./*.dsc "$dest/src") >>"$apt/log" 2>&1 || true
    else
      tar -xf "$apt/download"/*.orig.tar.* -C "$dest" >>"$apt/log" 2>&1 || true
    fi
    found="$(find "$dest" -name dbfopen.c -print -quit 2>/dev/null || true)"
    if [ -n "$found" ]; then dirname "$found"; return; fi
  fi
  echo "$version" >"$apt/unavailable"
  echo "note: Debian's source of $version could not be fetched (see $apt/log);" \
    "the dBASE targets use the system shapelib, without coverage inside it" >&2
}
SHAPELIB_SRC="$(shapelib_source)"

CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKV_SANITIZE=ON -DKV_FUZZ=ON \
  -DKV_SHAPELIB_SOURCE_DIR="$SHAPELIB_SRC" >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS" --target kv_fuzz_all

# Every target of fuzz/: each is built from the source file of its name.
ALL_TARGETS=()
for src in "$ROOT"/fuzz/fuzz_*.cpp; do ALL_TARGETS+=("$(basename "$src" .cpp)"); done
read -r -a TARGETS <<<"${FUZZ_TARGETS:-${ALL_TARGETS[*]}}"

# Sample files that seed a target beside its own corpus.
data_seeds() {
  case "$1" in
    fuzz_ini_index) echo "$ROOT/data/rht300.cfg $ROOT/data/trnsduc.cfg $ROOT/data/products.dat" ;;
    fuzz_script_loader) echo "$ROOT/data/rht300.cfg" ;;
    fuzz_products) echo "$ROOT/data/products.dat" ;;
    fuzz_report_template) echo "$ROOT"/reports/templates/*.rpt ;;
  esac
}

# Longest input worth trying: scripts are scanned once per key. Where a run's
# cost grows with the file and a short file already reaches the same code
# (records and lines repeat), a shorter bound buys executions: at 1024 bytes
# the parameter files, the .hex lines and the .prm rows run 1.6 to 1.8 times
# as many, and their corpora replayed at 1024 cover what they did at 4096.
# Not the Modbus download: its read-back comes after twenty 200-byte blocks,
# and below 4096 bytes no input holds that much file and a script of answers.
max_len() {
  case "$1" in
    fuzz_products) echo 16384 ;;
    fuzz_echo_files | fuzz_echo_stream) echo 16384 ;;
    fuzz_param_file | fuzz_flash_file | fuzz_prm_rows) echo 1024 ;;
    *) echo 4096 ;;
  esac
}

# A smaller quarantine than the default 256 MB: freed memory is reused while
# still in the cache instead of fresh pages faulted in for every run (twice
# the executions per second for targets that build objects per run), and a
# use after free within a run is still caught.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:quarantine_size_mb=16}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
# What the font configuration and Qt's font cache keep for the life of a
# process that shows widgets (fuzz_link_attached) is not a finding.
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$ROOT/fuzz/lsan.supp:print_suppressions=0}"
export QT_QPA_PLATFORM=offscreen

run_one() {
  local t="$1" corpus="$BUILD_DIR/corpus/$1" seeds="$BUILD_DIR/seeds/$1" log="$BUILD_DIR/logs/$1.log"
  mkdir -p "$corpus" "$seeds" "$BUILD_DIR/logs" "$BUILD_DIR/findings/$t"
  rm -f "$seeds"/*
  if [ -d "$ROOT/fuzz/corpus/$t" ]; then cp "$ROOT/fuzz/corpus/$t"/* "$seeds"/ 2>/dev/null || true; fi
  for f in $(data_seeds "$t"); do cp "$f" "$seeds"/; done
  local limit=(-max_total_time="$SECONDS_EACH")
  if [ -n "$FUZZ_RUNS" ]; then limit+=(-runs="$FUZZ_RUNS"); fi
  if [ -n "$FUZZ_FORK" ]; then limit+=(-fork="$FUZZ_FORK"); fi
  local status=0 started=$SECONDS
  : >"$log"
  # Inputs of fixed findings run whole first: max_len cuts seeds that are
  # longer when they are loaded into the fuzzing run.
  local regressions=()
  mapfile -t regressions < <(find "$ROOT/fuzz/corpus/$t" -maxdepth 1 -name 'regression_*' 2>/dev/null | sort)
  if [ "${#regressions[@]}" -gt 0 ]; then
    (cd "$BUILD_DIR/findings/$t" && "$BUILD_DIR/fuzz/$t" -timeout=20 -rss_limit_mb=2560 "${regressions[@]}") \
      >>"$log" 2>&1 || status=$?
  fi
  if [ "$status" -eq 0 ]; then
    (cd "$BUILD_DIR/findings/$t" &&
      "$BUILD_DIR/fuzz/$t" "${limit[@]}" -timeout=20 -rss_limit_mb=2560 -max_len="$(max_len "$t")" \
        -print_final_stats=1 "$corpus" "$seeds") >>"$log" 2>&1 || status=$?
  fi
  local took=$((SECONDS - started)) execs rate cov
  execs="$(grep -ao "stat::number_of_executed_units: *[0-9]*" "$log" | grep -o '[0-9]*$' || true)"
  rate="$(grep -ao "stat::average_exec_per_sec: *[0-9]*" "$log" | grep -o '[0-9]*$' || true)"
  if [ -z "$execs" ]; then
    # Workers (FUZZ_FORK): the parent counts every worker's executions.
    execs="$(grep -ao '^#[0-9]*' "$log" | tail -n 1 | tr -d '#')"
    if [ -n "$execs" ] && [ "$took" -gt 0 ]; then rate=$((execs / took)); fi
  fi
  execs="${execs:-?}" rate="${rate:-?}"
  cov="$(grep -ao "cov: [0-9]* ft: [0-9]*" "$log" | tail -n 1 || echo "cov: ?")"
  if [ "$status" -eq 0 ] && [ "$FUZZ_MERGE" = 1 ]; then
    local merged="$BUILD_DIR/merged/$t"
    rm -rf "$merged" && mkdir -p "$merged"
    "$BUILD_DIR/fuzz/$t" -merge=1 -timeout=20 -rss_limit_mb=2560 -max_len="$(max_len "$t")" \
      "$merged" "$corpus" "$seeds" >>"$log" 2>&1 || status=$?
    if [ "$status" -eq 0 ]; then
      # Regression inputs of fixed findings stay under their own names.
      find "$ROOT/fuzz/corpus/$t" -maxdepth 1 -name 'regression_*' -exec cp {} "$merged"/ \; 2>/dev/null || true
      rm -rf "${ROOT:?}/fuzz/corpus/$t" && mkdir -p "$ROOT/fuzz/corpus/$t" && cp "$merged"/* "$ROOT/fuzz/corpus/$t"/
    fi
  fi
  if [ "$status" -eq 0 ]; then
    echo "PASS $t: $execs executions in $took s, $rate exec/s, $cov"
  else
    echo "FAIL $t (exit $status): see $log; inputs in $BUILD_DIR/findings/$t"
    tail -n 30 "$log" | sed "s/^/  $t: /"
  fi
  return "$status"
}
export -f run_one data_seeds max_len
export ROOT BUILD_DIR SECONDS_EACH FUZZ_RUNS FUZZ_MERGE FUZZ_FORK

results="$(printf '%s\n' "${TARGETS[@]}" | xargs -P "$FUZZ_JOBS" -I{} bash -c 'run_one {}' || true)"
echo "$results"
passed="$(grep -c '^PASS' <<<"$results" || true)"
failed="$(grep -c '^FAIL' <<<"$results" || true)"
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$passed" -eq "${#TARGETS[@]}" ]
