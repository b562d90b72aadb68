#!/usr/bin/env bash
# The reference leaderboard server under load, whole process: a store of PLAYERS (default
# 100000) made-up players, seeded in one transaction, the Release server on a free port of
# 127.0.0.1, and for each endpoint ROUNDS rounds (default 5) of REQUESTS requests (default
# 3000, at most 20 s a round) from CLIENTS concurrent clients (default 16), each on its own
# kept-open connection. Prints per endpoint the requests per second and the p50 and p99
# latency, median over the rounds with the min to max.
#   bash bench/server.sh [ROUNDS]
# SERVER=path measures another build of the server (the load tool stays this one's).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-5}
players=${PLAYERS:-100000}
clients=${CLIENTS:-16}
requests=${REQUESTS:-3000}
build=$root/build/release
if [ -z "${SERVER_BENCH_BUILT:-}" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  ninja -C "$build" blockpuzzle-server server-load >/dev/null
fi
server=${SERVER:-$build/blockpuzzle-server}
load=$build/server-load
tmp=$(mktemp -d)
spid=""
cleanup() {
  if [ -n "$spid" ]; then kill -TERM "$spid" 2>/dev/null || true; wait "$spid" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT
(umask 077 && head -c 64 /dev/urandom | base64 -w 0 | tr -dc 'A-Za-z0-9' | cut -c 1-34 >"$tmp/token")
seed_start=$(date +%s.%N)
"$load" seed "$tmp" "$players"
seed_end=$(date +%s.%N)
"$server" --port 0 --data-dir "$tmp" --token-file "$tmp/token" >"$tmp/log" 2>&1 &
spid=$!
port=""
for (( w = 0; w < 200 && ${#port} == 0; ++w )); do
  port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9][0-9]*\)$/\1/p' "$tmp/log")
  [ -n "$port" ] || sleep 0.05
done
if [ -z "$port" ]; then echo "the server did not start:" >&2; cat "$tmp/log" >&2; exit 1; fi
echo "$players players seeded in $(awk -v a="$seed_start" -v b="$seed_end" 'BEGIN { printf "%.2f", b - a }') s;" \
  "$clients clients, $requests requests an endpoint and round, $rounds rounds (median, min to max)"
endpoints=(top_level top_survival top_bomb login_update login_new time)
for (( r = 0; r < rounds; ++r )); do
  for e in "${endpoints[@]}"; do
    "$load" run --port "$port" --token-file "$tmp/token" --endpoint "$e" --clients "$clients" \
      --requests "$requests" --players "$players" --seconds 20 >>"$tmp/runs" || true
  done
done
awk -v order="${endpoints[*]}" '
  { rps[$1] = rps[$1] " " $5; p50[$1] = p50[$1] " " $7; p99[$1] = p99[$1] " " $9; failed[$1] += $11 }
  function stat(list,   n, a, i, j, t) {
    n = split(substr(list, 2), a, " ")
    for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (a[j] + 0 < a[i] + 0) { t = a[i]; a[i] = a[j]; a[j] = t }
    return sprintf("%s (%s to %s)", a[int((n + 1) / 2)], a[1], a[n])
  }
  END {
    printf "%-13s %-24s %-30s %-30s %s\n", "endpoint", "requests/s", "p50 ms", "p99 ms", "failed"
    n = split(order, e, " ")
    for (i = 1; i <= n; ++i) printf "%-13s %-24s %-30s %-30s %d\n", e[i], stat(rps[e[i]]), stat(p50[e[i]]), stat(p99[e[i]]), failed[e[i]]
  }' "$tmp/runs"
