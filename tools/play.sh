#!/usr/bin/env bash
# Builds the game (Release) and starts it in a window. Extra arguments go to the game,
# e.g. `bash tools/play.sh --mode time`.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C build/release blockpuzzle
exec ./build/release/blockpuzzle "$@"
