#!/usr/bin/env bash
# Fuzzes every reader of outside data with libFuzzer (clang 14, AddressSanitizer,
# UndefinedBehaviorSanitizer with float-to-int checks) for a bounded time each.
#   bash tools/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]      (default 60 s, every target)
#   FUZZ_RUNS=N bash tools/fuzz.sh ...   each target runs N inputs instead (the seconds then
#                                        bound a target's time all the same; 0: no bound)
#   FUZZ_JOBS=N bash tools/fuzz.sh ...   N targets at a time (default 1)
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
[ ${#targets[@]} -eq 0 ] && targets=(fuzz_script fuzz_store fuzz_scene fuzz_soundcache fuzz_replies fuzz_online
                                     fuzz_savedgame fuzz_lang fuzz_tutorial fuzz_prefs_text fuzz_server
                                     fuzz_daily)
runs=${FUZZ_RUNS:-}
fjobs=${FUZZ_JOBS:-1}
case "$runs$fjobs" in *[!0-9]*) echo "fuzz.sh: FUZZ_RUNS and FUZZ_JOBS are whole numbers" >&2; exit 2 ;; esac

CXX=${CXX:-clang++-14}
cmake -S . -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER="$CXX" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBLOCKPUZZLE_FUZZ=ON >/dev/null
ninja -C build/fuzz -j "${BLOCKPUZZLE_JOBS:-3}" "${targets[@]}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tools/lsan.supp}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# One target: its run, then its line of figures and findings in build/fuzz/<target>.result.
fuzz_one() {
  local t=$1 seeds=tests/fuzz/corpus/${1#fuzz_} work=build/fuzz/corpus/$1 findings=build/fuzz/findings/$1
  local log=build/fuzz/$1.log result=build/fuzz/$1.result
  mkdir -p "$work" "$findings"
  local bound=(-max_total_time="$secs")
  [ -n "$runs" ] && bound=(-runs="$runs")
  [ -n "$runs" ] && [ "$secs" -gt 0 ] && bound+=(-max_total_time="$secs")
  # The readers report bad input on stderr by design: the log keeps it out of sight.
  local rc start=$(date +%s)
  set +e
  "build/fuzz/$t" "$work" "$seeds" "${bound[@]}" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$findings/" >"$log" 2>&1
  rc=$?
  set -e
  local took=$(( $(date +%s) - start ))
  local execs
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  local per=$(( ${execs:-0} * 60 / (took > 0 ? took : 1) ))
  local n
  n=$(find "$findings" -type f | wc -l)
  {
    echo "$t: ${execs:-0} executions in ${took} s (about $per a minute), $n finding(s)"
    if [ "$rc" -ne 0 ] || [ "$n" -gt 0 ]; then
      find "$findings" -type f -printf '  finding: %p\n'
      grep -m1 -E 'ERROR: |runtime error|deadly signal' "$log" | sed 's/^/  /' || true
    fi
  } >"$result"
  if [ "$rc" -ne 0 ] || [ "$n" -gt 0 ]; then echo found >>"$result"; fi
}

found=0
running=0
for t in "${targets[@]}"; do
  rm -f "build/fuzz/$t.result"
  if [ "$running" -ge "$fjobs" ]; then
    wait -n || true
    running=$(( running - 1 ))
  fi
  fuzz_one "$t" &
  running=$(( running + 1 ))
done
wait
for t in "${targets[@]}"; do
  grep -v '^found$' "build/fuzz/$t.result"
  grep -qx found "build/fuzz/$t.result" && found=1
done
exit $found
