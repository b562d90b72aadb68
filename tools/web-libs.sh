#!/usr/bin/env bash
# The C libraries of the web version, built for the browser with Debian's emscripten from
# Debian's source packages: SDL2, FreeType, SDL2_ttf, SDL2_mixer without codecs and
# SQLite, with nlohmann-json's headers beside them. The sources are those of the versions
# the desktop build's packages come from, fetched by `apt-get source --download-only`
# through a private apt configuration (a deb-src entry for the release's main component on
# the mirror the system already uses; the system's own sources are not touched).
#
# A set of libraries is keyed by those source versions, the versions of emscripten and
# of the compiler it runs, and this file's own text (its build steps): any change of one
# of them is a new key and a new build. A prefix holds the libraries of its key once its
# `.key` file, written last, holds the key's text; a prefix without it is built again.
#
#   bash tools/web-libs.sh install   builds them once per machine into the shared prefix,
#                                    BLOCKPUZZLE_WEB_LIBS/KEY (default
#                                    /usr/local/lib/blockpuzzle-web/KEY), if it lacks them
#                                    (tools/install-deps.sh web runs this as root)
#   bash tools/web-libs.sh prefix    prints the prefix to build against: the shared one
#                                    when it holds this key, otherwise build/web-deps/KEY,
#                                    built first if needed (a user who cannot write the
#                                    shared prefix)
#   bash tools/web-libs.sh key       prints the key and its text
#
# Builds of one prefix take turns (flock), so runs side by side build it once.
# BLOCKPUZZLE_JOBS=N caps the parallel compiles.
set -euo pipefail
self=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/$(basename "${BASH_SOURCE[0]}")
root=$(cd "$(dirname "$self")/.." && pwd)
jobs=${BLOCKPUZZLE_JOBS:-$(nproc 2>/dev/null || echo 2)}
shared_root=${BLOCKPUZZLE_WEB_LIBS:-/usr/local/lib/blockpuzzle-web}
# Every object is built for shared memory: the game's worker threads run as Web Workers.
WEB_CFLAGS="-O2 -pthread"
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
unset EM_CACHE

# The desktop's package of each library, whose source package and version are built.
LIB_PACKAGES=(libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libfreetype-dev libsqlite3-dev)

key_text() {
  local p deps
  for p in "${LIB_PACKAGES[@]}" nlohmann-json3-dev; do
    dpkg-query -W -f='source ${source:Package} ${source:Version}\n' "$p" 2>/dev/null ||
      { echo "web-libs.sh: the package $p is not installed (run tools/install-deps.sh)" >&2; return 1; }
  done
  # emscripten and what it runs: clang, lld, llvm, binaryen.
  deps=$(dpkg-query -W -f='${Depends}' emscripten 2>/dev/null) ||
    { echo "web-libs.sh: emscripten is not installed (run tools/install-deps.sh)" >&2; return 1; }
  for p in emscripten $(printf '%s\n' "$deps" | tr ',' '\n' | sed 's/^ *//; s/[ (].*//' | grep -E '^(clang|lld|llvm|binaryen)'); do
    dpkg-query -W -f='tool ${Package} ${Version}\n' "$p"
  done
  echo "steps $(sha256sum "$self" | cut -c 1-16)"
}

key_hash() { printf '%s\n' "$1" | sha256sum | cut -c 1-16; }

ready() {  # PREFIX KEY-TEXT
  [ -f "$1/.key" ] && [ "$(cat "$1/.key")" = "$2" ]
}

# --- the build ----------------------------------------------------------------------------
# Fetches the sources into WORK/src: the versions named in the key, or, where the mirror no
# longer has one, its current version (named in PREFIX/.sources).
fetch_sources() {  # WORK
  local src=$1/src apt=$1/apt
  mkdir -p "$src" "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/sources" "$apt/prefs"
  # The mirror the system already uses for its binary packages.
  local uri="" suite
  suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    uri=$(awk '/^URIs:/ && !/security/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources)
  fi
  if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
    uri=$(awk '$1 == "deb" && $0 !~ /security/ {for (i = 2; i <= NF; ++i) if ($i ~ /^[a-z]+:\/\//) {print $i; exit}}' /etc/apt/sources.list)
  fi
  if [ -z "$uri" ]; then
    echo "web-libs.sh: cannot find the Debian mirror in the apt sources" >&2
    return 1
  fi
  cat >"$apt/sources/web-src.sources" <<EOF
Types: deb-src
URIs: $uri
Suites: $suite
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  local opts=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$apt/sources"
    -o "Dir::State=$apt" -o "Dir::State::Lists=$apt/lists" -o "Dir::State::status=/var/lib/dpkg/status"
    -o "Dir::Cache=$apt/cache" -o "Dir::Etc::Preferences=/dev/null" -o "Dir::Etc::PreferencesParts=$apt/prefs"
    -o "APT::Sandbox::User=root" -q)
  apt-get "${opts[@]}" update >/dev/null
  local p name version
  for p in "${LIB_PACKAGES[@]}"; do
    name=$(dpkg-query -W -f='${source:Package}' "$p")
    version=$(dpkg-query -W -f='${source:Version}' "$p")
    if ! (cd "$src" && apt-get "${opts[@]}" source --download-only "$name=$version" >/dev/null 2>&1); then
      echo "web-libs.sh: the mirror has no source of $name $version; building its current version" >&2
      (cd "$src" && apt-get "${opts[@]}" source --download-only "$name" >/dev/null)
    fi
  done
}

# Unpacks a source package (Debian's patches applied) into WORK/src/NAME.
unpack() {  # WORK NAME
  local dsc
  dsc=$(ls "$1/src/${2}"_*.dsc | head -n 1)
  rm -rf "${1:?}/src/$2"
  dpkg-source --no-check -x "$dsc" "$1/src/$2" >/dev/null
}

build_cmake_lib() {  # WORK PREFIX NAME CMAKE-ARGS...
  local work=$1 prefix=$2 name=$3
  shift 3
  echo "web-libs.sh: building $name for the browser" >&2
  unpack "$work" "$name"
  local log=$work/build/$name.log
  emcmake cmake -S "$work/src/$name" -B "$work/build/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_C_FLAGS="$WEB_CFLAGS" "$@" >"$log" 2>&1 ||
    { tail -n 40 "$log" >&2; return 1; }
  ninja -C "$work/build/$name" -j "$jobs" install >>"$log" 2>&1 || { tail -n 40 "$log" >&2; return 1; }
}

build_sqlite() {  # WORK PREFIX
  local work=$1 prefix=$2
  echo "web-libs.sh: building sqlite3 for the browser" >&2
  unpack "$work" sqlite3
  local b=$work/build/sqlite3
  mkdir -p "$b" "$prefix/lib" "$prefix/include"
  # The amalgamation is made by the source tree's own tools (tclsh), then compiled alone.
  (cd "$b" && "$work/src/sqlite3/configure" --disable-tcl >"$b.log" 2>&1 && make sqlite3.c >>"$b.log" 2>&1) ||
    { tail -n 40 "$b.log" >&2; return 1; }
  emcc $WEB_CFLAGS -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_FTS5=0 \
    -c "$b/sqlite3.c" -o "$b/sqlite3.o"
  emar rcs "$prefix/lib/libsqlite3.a" "$b/sqlite3.o"
  cp "$b/sqlite3.h" "$prefix/include/"
}

build_all() {  # PREFIX WORK KEY-TEXT
  local prefix=$1 work=$2 text=$3
  rm -rf "${prefix:?}" "${work:?}"
  mkdir -p "$prefix" "$work/build"
  fetch_sources "$work"
  # The configure steps run one check at a time: SDL's beside FreeType's and SQLite's.
  build_cmake_lib "$work" "$prefix" libsdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DSDL_THREADS=ON -DSDL_PTHREADS=ON -DSDL_ATOMIC=ON &
  local sdl=$!
  build_cmake_lib "$work" "$prefix" freetype -DBUILD_SHARED_LIBS=OFF -DFT_DISABLE_ZLIB=ON \
    -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
  build_sqlite "$work" "$prefix"
  wait "$sdl"
  build_cmake_lib "$work" "$prefix" libsdl2-ttf -DBUILD_SHARED_LIBS=OFF -DSDL2TTF_SAMPLES=OFF \
    -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_INSTALL=ON
  build_cmake_lib "$work" "$prefix" libsdl2-mixer -DBUILD_SHARED_LIBS=OFF -DSDL2MIXER_SAMPLES=OFF \
    -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF \
    -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_MP3=OFF \
    -DSDL2MIXER_WAVE=ON -DSDL2MIXER_INSTALL=ON
  # nlohmann-json is headers only: the system's copy serves the browser build too.
  cp -r /usr/include/nlohmann "$prefix/include/nlohmann"
  (cd "$work/src" && ls ./*.dsc | sed 's|^\./||; s|\.dsc$||') >"$prefix/.sources"
  rm -rf "${work:?}"
  # Last: the prefix is whole.
  printf '%s\n' "$text" >"$prefix/.key.new"
  mv -f "$prefix/.key.new" "$prefix/.key"
}

# Builds PREFIX unless it already holds the key, one builder at a time.
ensure() {  # PREFIX WORK KEY-TEXT
  local prefix=$1 work=$2 text=$3
  ready "$prefix" "$text" && return 0
  mkdir -p "$(dirname "$prefix")"
  exec 9>"$prefix.lock"
  flock 9
  if ! ready "$prefix" "$text"; then
    echo "web-libs.sh: building the browser's libraries into $prefix (once for these versions)" >&2
    build_all "$prefix" "$work" "$text"
  fi
  exec 9>&-
}

text=$(key_text)
key=$(key_hash "$text")
case "${1:-prefix}" in
  install)
    ensure "$shared_root/$key" "$shared_root/.work-$key" "$text"
    ;;
  prefix)
    if ready "$shared_root/$key" "$text"; then
      echo "$shared_root/$key"
    else
      ensure "$root/build/web-deps/$key" "$root/build/web-deps/work-$key" "$text"
      echo "$root/build/web-deps/$key"
    fi
    ;;
  key) printf '%s\n%s\n' "$key" "$text" ;;
  *) echo "usage: bash tools/web-libs.sh [install | prefix | key]" >&2; exit 2 ;;
esac
