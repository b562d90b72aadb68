#!/usr/bin/env bash
# Installs the Debian packages the game, its tests and its benchmarks need.
# As root it runs apt-get itself; otherwise it prints the command to run.
# `install-deps.sh web` also installs the web version's C libraries, built once per
# machine for the browser from Debian's source packages (tools/web-libs.sh; some minutes
# the first time, and again only when one of their versions changes).
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libsdl2-image-dev libfreetype-dev
  libsqlite3-dev nlohmann-json3-dev libcurl4-openssl-dev libcpp-httplib-dev
  postgresql libpq-dev redis-server libhiredis-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  fontconfig fonts-dejavu-core clang-format
  xvfb xdotool xauth
  # the web version (tools/web.sh): the compiler, the tools that fetch and unpack Debian's
  # source packages of its libraries (and SQLite's own build tool), the test browser
  emscripten dpkg-dev tcl chromium-headless-shell nodejs
)
# npm comes with some builds of Node.js; Debian's own Node.js has it as a package.
if ! command -v npm >/dev/null 2>&1; then PACKAGES+=(npm); fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q --no-install-recommends "${missing[@]}"
  else
    echo "Missing packages: ${missing[*]}"
    echo "Run: sudo apt-get install -y ${missing[*]}"
    exit 1
  fi
fi

if [ "${1:-}" = web ]; then
  # Into the machine's prefix as root (or into BLOCKPUZZLE_WEB_LIBS); anyone else gets
  # them built once in the tree's build/web-deps/ by tools/web.sh.
  if [ "$(id -u)" -eq 0 ] || [ -n "${BLOCKPUZZLE_WEB_LIBS:-}" ]; then
    bash tools/web-libs.sh install
  fi
fi
