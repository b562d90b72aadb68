#!/usr/bin/env bash
# Builds the game and the reference leaderboard server (Release) and starts the game in a
# window, against a server of its own on a free loopback port. Extra arguments go to the
# game, e.g. `bash tools/play.sh --mode time`; relative paths in them are taken from the
# folder it was started in.
#
# The server keeps its players in the game's data folder (`--data-dir`, or the game's
# default), under server/: leaderboard.sqlite, the access token (server/token, made once,
# readable by the owner only, never printed and never on a command line) and server.log.
# It is stopped when the game ends, however it ends (quit, Ctrl-C, SIGTERM, a crash), and
# it stops by itself if this script is killed outright.
#
# Settings that name a server of their own are left alone and no server is started:
# `online.json` in the data folder with a `leaderboard_base`, `time_base` or `token`, or
# one of `--leaderboard-base`, `--time-base`, `--token`, `--token-file` on the command
# line. So are `--help` and `--print-prefs`.
#
# BLOCKPUZZLE_GAME / BLOCKPUZZLE_SERVER run those builds instead (nothing is built when
# both are given).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
game=${BLOCKPUZZLE_GAME:-}
server=${BLOCKPUZZLE_SERVER:-}
if [ -z "$game" ] || [ -z "$server" ]; then
  bash "$root/tools/install-deps.sh"
  cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  ninja -C "$root/build/release" blockpuzzle blockpuzzle-server
  game=${game:-$root/build/release/blockpuzzle}
  server=${server:-$root/build/release/blockpuzzle-server}
fi

# The data folder as the game picks it (the last --data-dir wins).
data=""
own=0
args=("$@")
for (( i = 0; i < ${#args[@]}; ++i )); do
  case "${args[i]}" in
    --data-dir) data=${args[i + 1]:-} ;;
    --leaderboard-base | --time-base | --token | --token-file | --help | -h | --print-prefs) own=1 ;;
  esac
done
if [ -z "$data" ]; then
  if [ -n "${XDG_DATA_HOME:-}" ]; then data=$XDG_DATA_HOME/blockpuzzle
  elif [ -n "${HOME:-}" ]; then data=$HOME/.local/share/blockpuzzle
  else data=.blockpuzzle
  fi
fi
if [ -f "$data/online.json" ] && grep -qE '"(leaderboard_base|time_base|token)"' "$data/online.json"; then own=1; fi
if (( own )); then exec "$game" "$@"; fi

# A process that is still running (a zombie is not).
alive() {
  local state
  state=$(cut -d' ' -f3 "/proc/$1/stat" 2>/dev/null) || return 1
  [ -n "$state" ] && [ "$state" != Z ]
}

sdir=$data/server
mkdir -p "$data"
(umask 077 && mkdir -p "$sdir")
chmod 700 "$sdir"
token=$sdir/token
if ! { [ -f "$token" ] && head -n 1 "$token" | grep -qxE '[A-Za-z0-9]{1,128}'; }; then
  (umask 077 && head -c 64 /dev/urandom | base64 -w 0 | tr -dc 'A-Za-z0-9' | cut -c 1-34 >"$token.new")
  mv -f "$token.new" "$token"
fi
chmod 600 "$token"
# The secret the days' seeds are made with (the daily game), made once and kept like the token.
secret=$sdir/daily-secret
if ! { [ -f "$secret" ] && head -n 1 "$secret" | grep -qxE '[A-Za-z0-9]{16,128}'; }; then
  (umask 077 && head -c 64 /dev/urandom | base64 -w 0 | tr -dc 'A-Za-z0-9' | cut -c 1-40 >"$secret.new")
  mv -f "$secret.new" "$secret"
fi
chmod 600 "$secret"

log=$sdir/server.log
spid=""
gpid=""
stop_server() {
  [ -n "$spid" ] || return 0
  kill -TERM "$spid" 2>/dev/null || true
  for (( w = 0; w < 100; ++w )); do alive "$spid" || break; sleep 0.05; done
  alive "$spid" && kill -KILL "$spid" 2>/dev/null
  wait "$spid" 2>/dev/null || true
  spid=""
}
trap stop_server EXIT
# A signal to this script goes on to the game; the script ends when the game does.
sig=0
trap 'sig=1; [ -z "$gpid" ] || kill -TERM "$gpid" 2>/dev/null || true' INT TERM HUP

: >"$log"
"$server" --port 0 --data-dir "$sdir" --token-file "$token" --daily-secret-file "$secret" --stop-with-parent >"$log" 2>&1 &
spid=$!
port=""
deadline=$(( SECONDS + 30 ))  # a loaded machine may take a while to start it
while (( SECONDS < deadline )); do
  port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9][0-9]*\)$/\1/p' "$log")
  [ -n "$port" ] && break
  alive "$spid" || break
  sleep 0.05
done
if [ -z "$port" ]; then
  echo "play.sh: the leaderboard server did not start:" >&2
  cat "$log" >&2
  exit 1
fi

base=http://127.0.0.1:$port
"$game" --leaderboard-base "$base" --time-base "$base" --token-file "$token" "$@" &
gpid=$!
code=0
while :; do
  sig=0
  if wait "$gpid"; then code=0; else code=$?; fi
  # A trapped signal ends the wait early (code 128 + the signal): the game, told to
  # stop, is waited for again to its own end and exit code.
  if (( sig )) && (( code > 128 )); then continue; fi
  break
done
gpid=""
exit "$code"
