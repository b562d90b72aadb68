#!/usr/bin/env bash
# The game in a browser. `bash tools/web.sh` builds the WebAssembly version into
# build/web/ (index.html, the .js, the .wasm and the .data with the scene data, texts and
# font) with Debian's emscripten. The C libraries it needs (SDL2, SDL2_ttf with FreeType,
# SDL2_mixer without codecs, SQLite) are built once per machine from Debian's source
# packages by tools/web-libs.sh (`tools/install-deps.sh web` installs them; a user who
# cannot write the machine's prefix gets them built once in build/web-deps/).
#
#   bash tools/web.sh          build
#   bash tools/web.sh serve    build if needed, start the leaderboard server with
#                              --web-root build/web on a free loopback port (its token made
#                              as tools/play.sh makes it) and print the address to open
#   bash tools/web.sh test     build, then run the browser tests (tests/web/) in Debian's
#                              headless Chromium through puppeteer-core
#   bash tools/web.sh floor    build the minimal SDL2 page the web build is measured against
#   bash tools/web.sh figures  measure the web build beside that page (PAIRS, QUADS, SCALE)
#
# BLOCKPUZZLE_JOBS=N caps the parallel compiles. BLOCKPUZZLE_BROWSER names the browser
# (default: chromium-headless-shell, then chromium, on PATH). BLOCKPUZZLE_WEB_WORKERS=N
# sets the page's workers for the start-up art (default 0: painted on the main thread,
# which started the first frame sooner here than 3 workers did).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
jobs=${BLOCKPUZZLE_JOBS:-$(nproc 2>/dev/null || echo 2)}
out=$root/build/web
# Debian's emscripten finds its optimiser's JavaScript modules (acorn) there; its cache is
# the packaged one (EM_CACHE stays unset).
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
unset EM_CACHE

# The prefix of the libraries (tools/web-libs.sh): the machine's, or this tree's own.
build_libs() {
  deps=$(bash "$root/tools/web-libs.sh" prefix)
}

# --- the game -----------------------------------------------------------------------------
build_game() {
  build_libs
  emcmake cmake -S "$root" -B "$root/build/web-cmake" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DWEB_DEPS="$deps" -DBLOCKPUZZLE_WERROR="${BLOCKPUZZLE_WERROR:-OFF}" \
    -DWEB_TASK_WORKERS="${BLOCKPUZZLE_WEB_WORKERS:-0}" >/dev/null
  ninja -C "$root/build/web-cmake" -j "$jobs" blockpuzzle
  mkdir -p "$out"
  local f
  for f in index.html index.js index.wasm index.data index.worker.js; do
    cp -f "$root/build/web-cmake/$f" "$out/$f.new"
    mv -f "$out/$f.new" "$out/$f"
  done
  # The server sends these compressed copies to browsers that take gzip.
  for f in index.html index.js index.worker.js index.wasm index.data; do
    gzip -9 -n -c "$out/$f" >"$out/$f.gz.new"
    mv -f "$out/$f.gz.new" "$out/$f.gz"
  done
}

build_floor() {
  build_libs
  emcmake cmake -S "$root" -B "$root/build/web-cmake" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DWEB_DEPS="$deps" >/dev/null
  ninja -C "$root/build/web-cmake" -j "$jobs" floor
  local f d=$root/build/web-floor
  mkdir -p "$d"
  for f in floor.js floor.wasm floor.worker.js; do
    [ -f "$root/build/web-cmake/$f" ] && cp -f "$root/build/web-cmake/$f" "$d/$f"
  done
  cp -f "$root/build/web-cmake/floor.html" "$d/index.html"
  # Sent compressed, as the game's files are.
  for f in index.html floor.js floor.wasm floor.worker.js; do
    [ -f "$d/$f" ] && gzip -9 -n -c "$d/$f" >"$d/$f.gz"
  done
}

# Figures of the web version beside the floor page (tests/web/figures.mjs).
figures() {
  bash "$root/tools/install-deps.sh" web
  build_game
  build_floor
  cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  ninja -C "$root/build/release" -j "$jobs" blockpuzzle-server >/dev/null
  npm_deps
  BLOCKPUZZLE_SERVER="$root/build/release/blockpuzzle-server" BLOCKPUZZLE_WEB="$out" \
    BLOCKPUZZLE_FLOOR="$root/build/web-floor" node "$root/tests/web/figures.mjs"
}

build_server() {
  bash "$root/tools/install-deps.sh" web
  cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  ninja -C "$root/build/release" -j "$jobs" blockpuzzle-server >/dev/null
}

# A process that is still running (a zombie is not).
alive() {
  local state
  state=$(cut -d' ' -f3 "/proc/$1/stat" 2>/dev/null) || return 1
  [ -n "$state" ] && [ "$state" != Z ]
}

serve() {
  bash "$root/tools/install-deps.sh" web
  build_game
  build_server
  # The server's data and token as tools/play.sh keeps them: the game's data folder.
  local data
  if [ -n "${XDG_DATA_HOME:-}" ]; then data=$XDG_DATA_HOME/blockpuzzle
  elif [ -n "${HOME:-}" ]; then data=$HOME/.local/share/blockpuzzle
  else data=$root/.blockpuzzle
  fi
  local sdir=$data/server
  mkdir -p "$data"
  (umask 077 && mkdir -p "$sdir")
  chmod 700 "$sdir"
  local token=$sdir/token
  if ! { [ -f "$token" ] && head -n 1 "$token" | grep -qxE '[A-Za-z0-9]{1,128}'; }; then
    (umask 077 && head -c 64 /dev/urandom | base64 -w 0 | tr -dc 'A-Za-z0-9' | cut -c 1-34 >"$token.new")
    mv -f "$token.new" "$token"
  fi
  chmod 600 "$token"
  local log=$sdir/web-server.log
  : >"$log"
  "$root/build/release/blockpuzzle-server" --port "${BLOCKPUZZLE_PORT:-0}" --data-dir "$sdir" --token-file "$token" \
    --web-root "$out" --stop-with-parent >"$log" 2>&1 &
  spid=$!
  trap 'kill -TERM "$spid" 2>/dev/null || true; wait "$spid" 2>/dev/null || true' EXIT
  trap 'exit 130' INT TERM HUP
  local port="" deadline=$((SECONDS + 30))
  while ((SECONDS < deadline)); do
    port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9][0-9]*\)$/\1/p' "$log")
    [ -n "$port" ] && break
    alive "$spid" || break
    sleep 0.05
  done
  if [ -z "$port" ]; then
    echo "web.sh: the server did not start:" >&2
    cat "$log" >&2
    exit 1
  fi
  echo "The game is at http://127.0.0.1:$port/ (Ctrl-C stops the server)"
  wait "$spid"
}

# puppeteer-core from the project's lock file (no browser of its own: its install scripts
# are not run).
npm_deps() {
  if [ ! -d "$root/tests/web/node_modules/puppeteer-core" ] ||
    [ "$root/tests/web/package-lock.json" -nt "$root/tests/web/node_modules/.package-lock.json" ]; then
    (cd "$root/tests/web" && npm ci --no-audit --no-fund --ignore-scripts >/dev/null)
  fi
}

# The browser tests: puppeteer-core from the project's lock file, Debian's browser.
# BLOCKPUZZLE_SERVER and BLOCKPUZZLE_GAME name the server and the desktop game to use
# (tools/test.sh passes its sanitizer builds); otherwise Release builds are made.
web_test() {
  bash "$root/tools/install-deps.sh" web
  build_game
  local server=${BLOCKPUZZLE_SERVER:-} game=${BLOCKPUZZLE_GAME:-}
  if [ -z "$server" ] || [ -z "$game" ]; then
    cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    ninja -C "$root/build/release" -j "$jobs" blockpuzzle blockpuzzle-server >/dev/null
    server=${server:-$root/build/release/blockpuzzle-server}
    game=${game:-$root/build/release/blockpuzzle}
  fi
  npm_deps
  BLOCKPUZZLE_SERVER="$server" BLOCKPUZZLE_GAME="$game" BLOCKPUZZLE_WEB="$out" \
    node --test --test-concurrency=1 "$root/tests/web/web.test.mjs"
}

[ "${BASH_SOURCE[0]}" != "$0" ] && return 0
case "${1:-build}" in
  build) bash "$root/tools/install-deps.sh" web; build_game ;;
  serve) serve ;;
  test) web_test ;;
  floor) build_floor ;;
  figures) figures ;;
  *) echo "usage: bash tools/web.sh [build | serve | test | floor | figures]" >&2; exit 2 ;;
esac
