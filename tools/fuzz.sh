#!/usr/bin/env bash
# Fuzzes every reader of outside data with libFuzzer (clang 14, AddressSanitizer,
# UndefinedBehaviorSanitizer with float-to-int checks) for a bounded time each.
#   bash tools/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]      (default 60 s, every target)
# Builds into build/fuzz. Each target starts from its seed corpus in tests/fuzz/corpus/
# and grows a working corpus in build/fuzz/corpus/; crashing inputs land in
# build/fuzz/findings/<target>/. Prints the executions of each target and every finding;
# exits 1 when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-60}
shift || true
case "$secs" in ''|*[!0-9]*) echo "fuzz.sh: seconds must be a whole number, got $secs" >&2; exit 2 ;; esac
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(fuzz_script fuzz_store fuzz_scene fuzz_soundcache fuzz_server fuzz_daily)

CXX=${CXX:-clang++-14}
cmake -S . -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER="$CXX" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBLOCKPUZZLE_FUZZ=ON >/dev/null
ninja -C build/fuzz "${targets[@]}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tools/lsan.supp}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
found=0
for t in "${targets[@]}"; do
  seeds=tests/fuzz/corpus/${t#fuzz_}
  work=build/fuzz/corpus/$t
  findings=build/fuzz/findings/$t
  mkdir -p "$work" "$findings"
  log=build/fuzz/$t.log
  # The readers report bad input on stderr by design: the log keeps it out of sight.
  set +e
  "build/fuzz/$t" "$work" "$seeds" -max_total_time="$secs" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$findings/" >"$log" 2>&1
  rc=$?
  set -e
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  per=$(( ${execs:-0} * 60 / (secs > 0 ? secs : 1) ))
  n=$(find "$findings" -type f | wc -l)
  echo "$t: ${execs:-0} executions in ${secs} s (about $per a minute), $n finding(s)"
  if [ "$rc" -ne 0 ] || [ "$n" -gt 0 ]; then
    found=1
    find "$findings" -type f -printf '  finding: %p\n'
    grep -m1 -E 'ERROR: |runtime error|deadly signal' "$log" | sed 's/^/  /' || true
  fi
done
exit $found
