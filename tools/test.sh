#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs every
# test: unit and scenario tests on the headless backend, and the end-to-end checks of the
# real executable in windows under Xvfb; then the web version in a headless browser
# (tools/web.sh test, against these builds). Warnings in the game's own code are errors here.
# Benchmarks are built here and run by tools/bench.sh. BLOCKPUZZLE_JOBS=N caps the
# parallel compiles and tests (default: one per core).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
# The sources follow .clang-format; tools/format.sh formats them.
bash tools/format.sh --check
cmake -S . -B build/debug -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBLOCKPUZZLE_WERROR=ON >/dev/null
jobs=${BLOCKPUZZLE_JOBS:-$(nproc 2>/dev/null || echo 2)}
ninja -C build/debug -j "$jobs"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tools/lsan.supp}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir build/debug --output-on-failure -j "$jobs" --timeout 600
# The desktop runs beside the browser compare boards and pictures, not the leak checker's
# view of a short run.
ASAN_OPTIONS=detect_leaks=0 BLOCKPUZZLE_JOBS=$jobs BLOCKPUZZLE_GAME=$PWD/build/debug/blockpuzzle \
  BLOCKPUZZLE_SERVER=$PWD/build/debug/blockpuzzle-server timeout 2400 bash tools/web.sh test
