#!/usr/bin/env bash
# Builds the Release benchmarks and runs them, then the whole-process checks: the bot's
# drops per second, the CPU share of a static board in a window under Xvfb, and the
# leaderboard server under load with 1000000 players, against the engines behind it
# (bench/server.sh; SERVER_ROUNDS pairs of rounds, default 3, 0 skips it).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C build/release blockpuzzle blockpuzzle-server server-load benchmarks
./build/release/benchmarks --benchmark_repetitions=5 --benchmark_report_aggregates_only=true "$@"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
echo "--- bot, 500 games in each mode (drops per second should be within 20 % of each other)"
for mode in level time blast; do
  echo "$mode:"
  ./build/release/blockpuzzle --bot 500 --seed 1 --mode "$mode" --data-dir "$tmp/bot-$mode"
done
echo "--- 10 s of the static board in a window under Xvfb"
xvfb-run -a -s "-screen 0 1280x1024x24" ./build/release/blockpuzzle --mode level --frames 600 --data-dir "$tmp/win" --stats
rounds=${SERVER_ROUNDS:-3}
if (( rounds > 0 )); then
  echo "--- the leaderboard server under load on 127.0.0.1"
  SERVER_BENCH_BUILT=1 bash bench/server.sh "$rounds"
fi
