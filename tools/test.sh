#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs every
# test: unit and scenario tests on the headless backend, and the end-to-end checks of the
# real executable in windows under Xvfb; then the web version in a headless browser
# (tools/web.sh test, against these builds). Warnings in the game's own code are errors here.
# Benchmarks are built here and run by tools/bench.sh. BLOCKPUZZLE_JOBS=N caps the
# parallel compiles and tests (default: one per core).
#
# The browser's stage runs beside the desktop's: its build at a lower priority, so that it
# takes the cores the desktop build and ctest leave (most of ctest's time is its few long
# cases), then its tests beside ctest. Its output follows ctest's. Each stage's time is
# printed as it ends.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh web
# The sources follow .clang-format; tools/format.sh formats them.
bash tools/format.sh --check
jobs=${BLOCKPUZZLE_JOBS:-$(nproc 2>/dev/null || echo 2)}
start=$SECONDS
# Each run's tests keep their files in a folder of their own, so that two runs side by side
# (two clones, or a run beside a developer's) never share a profile or a trace.
TEST_TMPDIR=$(mktemp -d "${TMPDIR:-/tmp}/blockpuzzle-tests.XXXXXX")
export TEST_TMPDIR

# The web version's stage, in a process group of its own (timeout makes one; it is stopped
# with this script): its build at a lower priority from now on, then, once the desktop
# builds below are made, the browser tests against them. It stays in this session, where
# the lower priority counts against the desktop's build and ctest (the scheduler weighs
# priorities within a session's group). The desktop runs beside the browser compare boards
# and pictures, not the leak checker's view of a short run.
mkdir -p build/debug
web_log=build/debug/web-test.log
built=build/debug/.desktop-built
rm -f "$built"
ASAN_OPTIONS=detect_leaks=0 BLOCKPUZZLE_JOBS=$jobs BLOCKPUZZLE_GAME=$PWD/build/debug/blockpuzzle \
  BLOCKPUZZLE_SERVER=$PWD/build/debug/blockpuzzle-server WEB_BUILT_FLAG=$built \
  timeout 2400 bash -c 'nice -n 10 bash tools/web.sh build || exit 1
    echo "test.sh: the web build took $SECONDS s"
    while [ ! -e "$WEB_BUILT_FLAG" ]; do sleep 0.5; done
    bash tools/web.sh test || exit 1
    echo "test.sh: the web build and the browser tests took $SECONDS s"' >"$web_log" 2>&1 </dev/null &
web_pid=$!
trap 'kill -TERM -- "-$web_pid" 2>/dev/null || kill -TERM "$web_pid" 2>/dev/null || true; rm -rf "$TEST_TMPDIR"' EXIT

cmake -S . -B build/debug -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBLOCKPUZZLE_WERROR=ON >/dev/null
ninja -C build/debug -j "$jobs"
touch "$built"
echo "test.sh: the build took $((SECONDS - start)) s"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tools/lsan.supp}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest_start=$SECONDS
ctest_status=0
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir build/debug --output-on-failure -j "$jobs" --timeout 600 || ctest_status=$?
echo "test.sh: ctest took $((SECONDS - ctest_start)) s"

web_status=0
wait "$web_pid" || web_status=$?
trap - EXIT
rm -rf "$TEST_TMPDIR"
echo "--- the web version (tools/web.sh build, then test) ---"
cat "$web_log"
echo "test.sh: $((SECONDS - start)) s from the builds' start to the end"
if [ "$ctest_status" -ne 0 ] || [ "$web_status" -ne 0 ]; then
  echo "test.sh: failed (ctest exit $ctest_status, web exit $web_status)" >&2
  exit 1
fi
