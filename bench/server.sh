#!/usr/bin/env bash
# The leaderboard server under load, whole processes on 127.0.0.1, and in the same run the
# engines behind it driven directly at the same durability (a sync on every commit:
# PostgreSQL with fsync and synchronous_commit on, Redis with appendfsync always).
#   bash bench/server.sh [ROUNDS]
# A store of PLAYERS made-up players (default 1000000), CLIENTS concurrent clients
# (default 64) each on its own kept-open connection, REQUESTS requests an endpoint and
# round (default 20000, at most SECONDS=20 s a round), ROUNDS rounds (default 1; the
# median and the range over them). Measured:
#   sqlite      the server with its embedded store, one process
#   baseline    BASELINE_SERVER=path, another build of the server on the same store (for
#               the ratio against an older server); skipped when not set
#   pg+redis N  the server on a private PostgreSQL cluster and a private redis-server,
#               with 1, 2 and 4 worker processes (WORKERS="1 2 4")
#   engines     PostgreSQL and Redis driven directly (server-load engine): the store's
#               upsert of a known player, its top 100 and a row; the sorted-set reads of a
#               top 100 with a rank, the reads the server makes for a rank, and the ZADDs
#               of a submit
# and the ratios asked of the server against them. The clusters live in a temporary
# folder (as root, PostgreSQL runs as the user nobody: it refuses root), on free ports,
# and are stopped at the end. SERVER=path measures another build of the server.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-1}
players=${PLAYERS:-1000000}
clients=${CLIENTS:-64}
requests=${REQUESTS:-20000}
seconds=${SECONDS_PER_ROUND:-20}
workers_list=${WORKERS:-1 2 4}
build=$root/build/release
if [ -z "${SERVER_BENCH_BUILT:-}" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  ninja -C "$build" -j "${BLOCKPUZZLE_JOBS:-3}" blockpuzzle-server server-load >/dev/null
fi
server=${SERVER:-$build/blockpuzzle-server}
load=$build/server-load
tmp=$(mktemp -d)
chmod 755 "$tmp"
spid="" pgpid="" rpid=""
stop() {  # stop PID: TERM, then KILL after 20 s
  local p=$1 i
  [ -n "$p" ] || return 0
  kill -TERM "$p" 2>/dev/null || return 0
  for (( i = 0; i < 200; ++i )); do kill -0 "$p" 2>/dev/null || return 0; sleep 0.1; done
  kill -KILL "$p" 2>/dev/null || true
}
cleanup() {
  stop "$spid"; stop "$rpid"
  [ -z "$pgpid" ] || { kill -INT "$pgpid" 2>/dev/null || true; stop "$pgpid"; }
  rm -rf "$tmp"
}
trap cleanup EXIT
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
(umask 077 && head -c 64 /dev/urandom | base64 -w 0 | tr -dc 'A-Za-z0-9' | cut -c 1-34 >"$tmp/token")

# start_server LOG ARGS...: the server on a free port; sets spid and port.
start_server() {
  local log=$1 w
  shift
  : >"$log"
  "$server" --port 0 --token-file "$tmp/token" "$@" >"$log" 2>&1 &
  spid=$!
  port=""
  for (( w = 0; w < 1200 && ${#port} == 0; ++w )); do
    port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9][0-9]*\)$/\1/p' "$log")
    [ -n "$port" ] || { kill -0 "$spid" 2>/dev/null || break; sleep 0.1; }
  done
  if [ -z "$port" ]; then echo "the server did not start:" >&2; cat "$log" >&2; exit 1; fi
}
# measure NAME ENDPOINT...: ROUNDS rounds of each endpoint against the running server.
measure() {
  local name=$1 e r
  shift
  for (( r = 0; r < rounds; ++r )); do
    for e in "$@"; do
      "$load" run --port "$port" --token-file "$tmp/token" --endpoint "$e" --clients "$clients" \
        --requests "$requests" --players "$players" --seconds "$seconds" | sed "s/^/$name /" >>"$tmp/runs" || true
    done
  done
}
endpoints=(login_update top_survival time)

echo "$players players, $clients clients, up to $requests requests and $seconds s an endpoint and round, $rounds round(s)"
# --- SQLite, one process (and the baseline build on a copy of the same store)
mkdir -p "$tmp/sqlite"
t0=$(date +%s.%N)
"$load" seed "$tmp/sqlite" "$players"
echo "sqlite seeded in $(awk -v a="$t0" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }') s"
if [ -n "${BASELINE_SERVER:-}" ]; then
  cp -r "$tmp/sqlite" "$tmp/baseline"
  server_was=$server server=$BASELINE_SERVER
  start_server "$tmp/baseline.log" --data-dir "$tmp/baseline"
  measure baseline "${endpoints[@]}"
  stop "$spid"; spid=""; server=$server_was
  rm -rf "$tmp/baseline"
fi
start_server "$tmp/sqlite.log" --data-dir "$tmp/sqlite"
measure sqlite "${endpoints[@]}"
stop "$spid"; spid=""
rm -rf "$tmp/sqlite"

# --- a private PostgreSQL cluster and redis-server, durable
pgbin=$(pg_config --bindir 2>/dev/null || true)
[ -x "$pgbin/initdb" ] || pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
as_pg=()
if [ "$(id -u)" -eq 0 ]; then as_pg=(runuser -u nobody --); fi
mkdir -p "$tmp/pg"
[ ${#as_pg[@]} -eq 0 ] || chown nobody "$tmp/pg"
pgpass=$(head -c 32 /dev/urandom | base64 -w 0 | tr -dc 'A-Za-z0-9' | cut -c 1-20)
(umask 077 && echo "$pgpass" >"$tmp/pg/pw")
[ ${#as_pg[@]} -eq 0 ] || chown nobody "$tmp/pg/pw"
LC_ALL=C "${as_pg[@]}" "$pgbin/initdb" -D "$tmp/pg/data" -U lb --pwfile="$tmp/pg/pw" --auth=scram-sha-256 -E UTF8 \
  --locale=C >"$tmp/pg/initdb.log" 2>&1 || { cat "$tmp/pg/initdb.log" >&2; exit 1; }
pgport=$(free_port)
LC_ALL=C "${as_pg[@]}" "$pgbin/postgres" -D "$tmp/pg/data" -k "$tmp/pg" -h 127.0.0.1 -p "$pgport" \
  -c max_connections=300 -c shared_buffers=512MB -c fsync=on -c synchronous_commit=on >"$tmp/pg/log" 2>&1 &
pgpid=$!
for (( w = 0; w < 600; ++w )); do
  "$pgbin/pg_isready" -q -h 127.0.0.1 -p "$pgport" && break
  sleep 0.1
done
(umask 077 && echo "postgresql://lb:$pgpass@127.0.0.1:$pgport/postgres" >"$tmp/store")
rport=$(free_port)
mkdir -p "$tmp/redis"
redis-server --port "$rport" --bind 127.0.0.1 --dir "$tmp/redis" --save "" --appendonly yes --appendfsync always \
  --daemonize no >"$tmp/redis/log" 2>&1 &
rpid=$!
for (( w = 0; w < 200; ++w )); do
  [ "$(redis-cli -h 127.0.0.1 -p "$rport" PING 2>/dev/null)" = PONG ] && break
  sleep 0.05
done
ranks=redis://127.0.0.1:$rport
t0=$(date +%s.%N)
"$load" seed "$tmp/pgdata-unused" "$players" "$tmp/store"
echo "postgresql seeded in $(awk -v a="$t0" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }') s"

for n in $workers_list; do
  t0=$(date +%s.%N)
  start_server "$tmp/pg$n.log" --store-file "$tmp/store" --ranks "$ranks" --workers "$n" --data-dir "$tmp/unused"
  echo "pg+redis with $n worker(s) started in $(awk -v a="$t0" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }') s" \
    "($(grep -m1 'store ' "$tmp/pg$n.log" | sed 's/^blockpuzzle-server: //'))"
  measure "pg+redis_$n" "${endpoints[@]}"
  stop "$spid"; spid=""
done

for (( r = 0; r < rounds; ++r )); do
  for e in pg_submit pg_top redis_top redis_rank redis_submit; do
    "$load" engine --store-file "$tmp/store" --ranks "$ranks" --endpoint "$e" --clients "$clients" \
      --requests "$requests" --players "$players" --seconds "$seconds" | sed "s/^/engine /" >>"$tmp/runs" || true
  done
done

awk '
  { k = $1 " " $2; if (!(k in seen)) { seen[k] = 1; order[++n] = k }
    rps[k] = rps[k] " " $6; p50[k] = p50[k] " " $8; p99[k] = p99[k] " " $10; failed[k] += $12 }
  function med(list,   m, a, i, j, t) {
    m = split(substr(list, 2), a, " ")
    for (i = 1; i <= m; ++i) for (j = i + 1; j <= m; ++j) if (a[j] + 0 < a[i] + 0) { t = a[i]; a[i] = a[j]; a[j] = t }
    return a[int((m + 1) / 2)]
  }
  function range(list,   m, a, i, j, t) {
    m = split(substr(list, 2), a, " ")
    for (i = 1; i <= m; ++i) for (j = i + 1; j <= m; ++j) if (a[j] + 0 < a[i] + 0) { t = a[i]; a[i] = a[j]; a[j] = t }
    return m > 1 ? sprintf(" (%s-%s)", a[1], a[m]) : ""
  }
  function r(k) { return med(rps[k]) + 0 }
  function ratio(name, a, b) { if (r(a) > 0 && r(b) > 0) printf "  %-58s %6.2f  (%s / %s)\n", name, r(a) / r(b), r(a), r(b) }
  END {
    printf "\n%-14s %-14s %-20s %-18s %-18s %s\n", "setup", "endpoint", "requests/s", "p50 ms", "p99 ms", "failed"
    for (i = 1; i <= n; ++i) { k = order[i]; split(k, f, " ")
      printf "%-14s %-14s %-20s %-18s %-18s %d\n", f[1], f[2], med(rps[k]) range(rps[k]), med(p50[k]), med(p99[k]), failed[k] }
    print "\nratios (requests/s, same run):"
    ratio("submit, pg+redis 1 worker / PostgreSQL upsert (goal >= 0.5)", "pg+redis_1 login_update", "engine pg_submit")
    ratio("submit, pg+redis 4 workers / PostgreSQL upsert", "pg+redis_4 login_update", "engine pg_submit")
    ratio("top+rank, pg+redis 1 worker / Redis top 100 + rank (goal >= 0.5)", "pg+redis_1 top_survival", "engine redis_top")
    ratio("top+rank, pg+redis 4 workers / Redis top 100 + rank", "pg+redis_4 top_survival", "engine redis_top")
    ratio("top+rank, pg+redis 1 worker / PostgreSQL top 100 + row", "pg+redis_1 top_survival", "engine pg_top")
    ratio("4 workers / 1 worker, submit (goal >= 2.5)", "pg+redis_4 login_update", "pg+redis_1 login_update")
    ratio("4 workers / 1 worker, top+rank (goal >= 2.5)", "pg+redis_4 top_survival", "pg+redis_1 top_survival")
    ratio("4 workers / 1 worker, time", "pg+redis_4 time", "pg+redis_1 time")
    ratio("sqlite submit / baseline submit (goal >= 4)", "sqlite login_update", "baseline login_update")
    k1 = "pg+redis_1 top_survival"; k2 = "engine redis_top"
    if ((k1 in seen) && (k2 in seen) && med(p99[k2]) > 0)
      printf "  %-58s %6.2f  (%s / %s ms)\n", "p99 top+rank, 1 worker / Redis top 100 + rank (goal <= 2)", med(p99[k1]) / med(p99[k2]), med(p99[k1]), med(p99[k2])
  }' "$tmp/runs"
