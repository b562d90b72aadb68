#!/usr/bin/env bash
# The leaderboard server under load, whole processes on 127.0.0.1, and in the same run the
# engines behind it driven directly at the same durability (a sync on every commit:
# PostgreSQL with fsync and synchronous_commit on, Redis with appendfsync always).
#   bash bench/server.sh [PAIRS]
# A store of PLAYERS made-up players (default 1000000), CLIENTS concurrent clients
# (default 64) each on its own kept-open connection, REQUESTS requests an endpoint and
# round (default 20000, at most SECONDS=20 s a round), PAIRS pairs (default 3). Every
# setup runs at once (idle between its rounds), and each ratio is taken from pairs of
# rounds run back to back, the order swapped from one pair to the next, so that both
# sides of a ratio see the same load of a shared machine: each ratio is printed as the
# median over the pairs, its range, and the raw pairs with the load average (1 min) at
# the start of each round. The table gives the median over every round of a row, and a
# second table the cores each part kept busy in its rounds (the server's processes,
# PostgreSQL's, Redis's, the load tool's) with the machine's busy share.
# Measured:
#   sqlite      the server with its embedded store, one process
#   baseline    BASELINE_SERVER=path, another build of the server on the same store (for
#               the ratio against an older server); skipped when not set
#   pg+redis N  the server on a private PostgreSQL cluster and a private redis-server,
#               with 1, 2 and 4 worker processes (WORKERS="1 2 4")
#   cmp N       COMPARE_SERVER=path, another build of the server with a PostgreSQL
#               store, on the same cluster and Redis with 1 and 4 workers, for the ratios
#               of this build against it in pairs of the same run; skipped when not set
#   engines     PostgreSQL and Redis driven directly (server-load engine): the store's
#               upsert of a known player, its top 100 and a row; the sorted-set reads of a
#               top 100 with a rank, the reads the server makes for a rank, and the ZADDs
#               of a submit
# and the ratios asked of the server against them. The clusters live in a temporary
# folder (as root, PostgreSQL runs as the user nobody: it refuses root), on free ports,
# and are stopped at the end. SERVER=path measures another build of the server.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
pairs=${1:-${PAIRS:-3}}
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
spids=() pgpid="" rpid=""
declare -A ports spid
stop() {  # stop PID: TERM, then KILL after 20 s
  local p=$1 i
  [ -n "$p" ] || return 0
  kill -TERM "$p" 2>/dev/null || return 0
  for (( i = 0; i < 200; ++i )); do kill -0 "$p" 2>/dev/null || return 0; sleep 0.1; done
  kill -KILL "$p" 2>/dev/null || true
}
cleanup() {
  local p
  for p in "${spids[@]}"; do stop "$p"; done
  stop "$rpid"
  [ -z "$pgpid" ] || { kill -INT "$pgpid" 2>/dev/null || true; stop "$pgpid"; }
  rm -rf "$tmp"
}
trap cleanup EXIT
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
(umask 077 && head -c 64 /dev/urandom | base64 -w 0 | tr -dc 'A-Za-z0-9' | cut -c 1-34 >"$tmp/token")
since() { awk -v a="$1" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }'; }

# start_server SETUP BINARY ARGS...: a server on a free port, kept running to the end;
# its port in ports[SETUP].
start_server() {
  local setup=$1 bin=$2 log=$tmp/$1.log w port="" t0
  shift 2
  t0=$(date +%s.%N)
  : >"$log"
  "$bin" --port 0 --token-file "$tmp/token" "$@" >"$log" 2>&1 &
  spids+=($!)
  spid[$setup]=$!
  for (( w = 0; w < 1200 && ${#port} == 0; ++w )); do
    port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9][0-9]*\)$/\1/p' "$log")
    [ -n "$port" ] || { kill -0 "${spids[-1]}" 2>/dev/null || break; sleep 0.1; }
  done
  if [ -z "$port" ]; then echo "the server did not start:" >&2; cat "$log" >&2; exit 1; fi
  ports[$setup]=$port
  echo "$setup started in $(since "$t0") s ($(grep -m1 'store ' "$log" | sed 's/^blockpuzzle-server: //' || true))"
}
# run_round PAIR TAG SETUP ENDPOINT: one round; its line in runs, with the pair, the tag of
# the ratio it serves (0: none) and the load average as it starts.
# Each round also gives the cores it kept busy (CPU seconds over its wall time): the
# server's processes, PostgreSQL's, Redis's, the load tool's, and the whole machine's
# share of busy time, to tell which of them bounds a rate.
hz=$(getconf CLK_TCK)
# cpu_ticks SERVER_PID: the CPU ticks so far of that process and all below it (those that
# ended too, as their parents have them), of PostgreSQL's processes, of Redis's; then the
# machine's busy and idle ticks.
cpu_ticks() {
  cat /proc/[0-9]*/stat 2>/dev/null | awk -v s="${1:-0}" -v p="${pgpid:-0}" -v r="${rpid:-0}" '
    { line = $0; sub(/^.*\) /, "", line); split(line, a, " "); parent[$1] = a[2]; t[$1] = a[12] + a[13] + a[14] + a[15] }
    function under(pid, root,   d) { for (d = 0; d < 16 && pid > 1; ++d) { if (pid == root) return 1; pid = parent[pid] }
      return 0 }
    END { for (q in t) { if (under(q, s)) sv += t[q]; if (under(q, p)) pg += t[q]; if (under(q, r)) rd += t[q] }
      printf "%d %d %d", sv, pg, rd }'
  awk '/^cpu / { printf " %d %d\n", $2 + $3 + $4 + $7 + $8 + $9, $5 + $6 }' /proc/stat
}
run_round() {
  local pair=$1 tag=$2 setup=$3 e=$4 la before after t0 t1 line lt
  la=$(cut -d' ' -f1 /proc/loadavg)
  before=$(cpu_ticks "${spid[$setup]:-0}")
  t0=$(date +%s.%N)
  {
    TIMEFORMAT='%U %S'
    time {
      if [ "$setup" = engine ]; then
        "$load" engine --store-file "$tmp/store" --ranks "$ranks" --endpoint "$e" --clients "$clients" \
          --requests "$requests" --players "$players" --seconds "$seconds" >"$tmp/round" || true
      else
        "$load" run --port "${ports[$setup]}" --token-file "$tmp/token" --endpoint "$e" --clients "$clients" \
          --requests "$requests" --players "$players" --seconds "$seconds" >"$tmp/round" || true
      fi
    }
  } 2>"$tmp/round-time"
  t1=$(date +%s.%N)
  after=$(cpu_ticks "${spid[$setup]:-0}")
  lt=$(tail -1 "$tmp/round-time")
  line=$(awk -v b="$before" -v a="$after" -v lt="$lt" -v w0="$t0" -v w1="$t1" -v hz="$hz" 'BEGIN {
    split(b, x, " "); split(a, y, " "); split(lt, l, " "); w = w1 - w0; if (w <= 0) w = 1
    busy = y[4] - x[4]; idle = y[5] - x[5]
    printf "cores server %.2f pg %.2f redis %.2f load %.2f busy %.0f", (y[1] - x[1]) / hz / w, (y[2] - x[2]) / hz / w,
      (y[3] - x[3]) / hz / w, (l[1] + l[2]) / w, (busy + idle > 0 ? 100 * busy / (busy + idle) : 0) }')
  sed "s/^/$setup /; s/\$/ pair $pair tag $tag load $la $line/" "$tmp/round" >>"$tmp/runs" || true
}
endpoints=(login_update top_survival time)

echo "$players players, $clients clients, up to $requests requests and $seconds s a round, $pairs pair(s)"
# --- SQLite (and the baseline build on a copy of the same store)
mkdir -p "$tmp/sqlite"
t0=$(date +%s.%N)
"$load" seed "$tmp/sqlite" "$players"
echo "sqlite seeded in $(since "$t0") s"
[ -z "${BASELINE_SERVER:-}" ] || cp -r "$tmp/sqlite" "$tmp/baseline"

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
  -c max_connections=500 -c shared_buffers=512MB -c fsync=on -c synchronous_commit=on >"$tmp/pg/log" 2>&1 &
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


[ -z "${BASELINE_SERVER:-}" ] || start_server baseline "$BASELINE_SERVER" --data-dir "$tmp/baseline"
start_server sqlite "$server" --data-dir "$tmp/sqlite"
# The other build first: one that sets lb:ready its own way has this build's servers,
# started after it, build the sets now rather than during a round.
if [ -n "${COMPARE_SERVER:-}" ]; then
  for n in 1 4; do
    start_server "cmp_$n" "$COMPARE_SERVER" --store-file "$tmp/store" --ranks "$ranks" --workers "$n" \
      --data-dir "$tmp/unused"
  done
fi
for n in $workers_list; do
  start_server "pg+redis_$n" "$server" --store-file "$tmp/store" --ranks "$ranks" --workers "$n" --data-dir "$tmp/unused"
done

# The ratios: TITLE|SETUP ENDPOINT|SETUP ENDPOINT, the first over the second. A pair runs
# both rounds back to back; the rounds of the table's other rows run after them.
ratios=(
  "submit, pg+redis 1 worker / PostgreSQL upsert (goal >= 0.5)|pg+redis_1 login_update|engine pg_submit"
  "submit, pg+redis 4 workers / PostgreSQL upsert|pg+redis_4 login_update|engine pg_submit"
  "top+rank, pg+redis 1 worker / Redis top 100 + rank (goal >= 0.5)|pg+redis_1 top_survival|engine redis_top"
  "top+rank, pg+redis 4 workers / Redis top 100 + rank|pg+redis_4 top_survival|engine redis_top"
  "top+rank, pg+redis 1 worker / PostgreSQL top 100 + row|pg+redis_1 top_survival|engine pg_top"
  "4 workers / 1 worker, submit (goal >= 2.5)|pg+redis_4 login_update|pg+redis_1 login_update"
  "4 workers / 1 worker, top+rank (goal >= 2.5)|pg+redis_4 top_survival|pg+redis_1 top_survival"
  "4 workers / 1 worker, time|pg+redis_4 time|pg+redis_1 time"
  "sqlite submit / baseline submit (goal >= 4)|sqlite login_update|baseline login_update"
  "this build / COMPARE_SERVER, 1 worker, submit|pg+redis_1 login_update|cmp_1 login_update"
  "this build / COMPARE_SERVER, 1 worker, top+rank|pg+redis_1 top_survival|cmp_1 top_survival"
  "this build / COMPARE_SERVER, 1 worker, time|pg+redis_1 time|cmp_1 time"
  "this build / COMPARE_SERVER, 4 workers, submit|pg+redis_4 login_update|cmp_4 login_update"
  "this build / COMPARE_SERVER, 4 workers, top+rank|pg+redis_4 top_survival|cmp_4 top_survival"
  "COMPARE_SERVER's 4 workers / 1 worker, submit|cmp_4 login_update|cmp_1 login_update"
  "COMPARE_SERVER's 4 workers / 1 worker, top+rank|cmp_4 top_survival|cmp_1 top_survival"
)
others=("sqlite top_survival" "sqlite time" "engine redis_rank" "engine redis_submit")
[ -z "${BASELINE_SERVER:-}" ] || others+=("baseline top_survival" "baseline time")
for n in $workers_list; do
  [ "$n" = 1 ] || [ "$n" = 4 ] || for e in "${endpoints[@]}"; do others+=("pg+redis_$n $e"); done
done
: >"$tmp/ratios"
for (( t = 0; t < ${#ratios[@]}; ++t )); do echo "$((t + 1))|${ratios[t]}" >>"$tmp/ratios"; done
has() { [ "${1%% *}" = engine ] || [ -n "${ports[${1%% *}]:-}" ]; }
for (( p = 1; p <= pairs; ++p )); do
  for (( t = 0; t < ${#ratios[@]}; ++t )); do
    IFS='|' read -r _ a b <<<"${ratios[t]}"
    has "$a" && has "$b" || continue
    if (( p % 2 == 1 )); then first=$a second=$b; else first=$b second=$a; fi
    run_round "$p" "$((t + 1))" $first
    run_round "$p" "$((t + 1))" $second
  done
  for o in "${others[@]}"; do has "$o" && run_round "$p" 0 $o; done
  echo "pair $p of $pairs done (load $(cut -d' ' -f1-3 /proc/loadavg))"
done

awk -v ratiofile="$tmp/ratios" '
  BEGIN { FS = " " }
  { k = $1 " " $2; if (!(k in seen)) { seen[k] = 1; order[++n] = k }
    rps[k] = rps[k] " " $6; p50[k] = p50[k] " " $8; p99[k] = p99[k] " " $10; failed[k] += $12
    if ($19 == "cores") { csv[k] = csv[k] " " $21; cpg[k] = cpg[k] " " $23; crd[k] = crd[k] " " $25
      cld[k] = cld[k] " " $27; cbusy[k] = cbusy[k] " " $29 }
    if ($16 + 0 > 0) { id = $16 SUBSEP $14 SUBSEP k; prps[id] = $6; pp99[id] = $10; pload[id] = $18; pairs[$14] = 1 } }
  function sorted(list, a,   m, i, j, t) {
    m = split(substr(list, 2), a, " ")
    for (i = 1; i <= m; ++i) for (j = i + 1; j <= m; ++j) if (a[j] + 0 < a[i] + 0) { t = a[i]; a[i] = a[j]; a[j] = t }
    return m
  }
  function med(list,   a, m) { m = sorted(list, a); return a[int((m + 1) / 2)] }
  function range(list,   a, m) { m = sorted(list, a); return m > 1 ? sprintf(" (%s-%s)", a[1], a[m]) : "" }
  # ratio TITLE TAG A B P99: the median over the pairs of A / B, its range and the raw pairs.
  function ratio(title, tag, a, b, p99,   q, ia, ib, va, vb, list, raw, m, s) {
    list = ""; raw = ""
    for (q = 1; q in pairs; ++q) {
      ia = tag SUBSEP q SUBSEP a; ib = tag SUBSEP q SUBSEP b
      if (!(ia in prps) || !(ib in prps)) continue
      va = p99 ? pp99[ia] : prps[ia]; vb = p99 ? pp99[ib] : prps[ib]
      if (vb + 0 <= 0) continue
      list = list " " sprintf("%.2f", va / vb)
      raw = raw sprintf("  %s/%s (load %s/%s)", va, vb, pload[ia], pload[ib])
    }
    if (list == "") return
    printf "  %-62s %s%s\n      raw%s%s\n", title, med(list), range(list), p99 ? " ms" : "", raw
  }
  END {
    printf "\n%-14s %-14s %-20s %-18s %-18s %s\n", "setup", "endpoint", "requests/s", "p50 ms", "p99 ms", "failed"
    for (i = 1; i <= n; ++i) { k = order[i]; split(k, f, " ")
      printf "%-14s %-14s %-20s %-18s %-18s %d\n", f[1], f[2], med(rps[k]) range(rps[k]), med(p50[k]), med(p99[k]), failed[k] }
    printf "\ncores kept busy in a round (CPU seconds over its wall time; median over the rounds) and the machine busy %%:\n"
    printf "%-14s %-14s %-8s %-8s %-8s %-10s %s\n", "setup", "endpoint", "server", "pg", "redis", "load tool", "machine"
    for (i = 1; i <= n; ++i) { k = order[i]; split(k, f, " ")
      if (k in csv) printf "%-14s %-14s %-8s %-8s %-8s %-10s %s%%\n", f[1], f[2], med(csv[k]), med(cpg[k]), med(crd[k]),
        med(cld[k]), med(cbusy[k]) }
    print "\nratios (requests/s; median over the pairs of back-to-back rounds, range, raw pairs with the load average):"
    while ((getline line < ratiofile) > 0) {
      split(line, r, "|")
      ratio(r[2], r[1], r[3], r[4], 0)
      if (r[3] == "pg+redis_1 top_survival" && r[4] == "engine redis_top")
        ratio("p99 top+rank, 1 worker / Redis top 100 + rank (goal <= 2)", r[1], r[3], r[4], 1)
    }
  }' "$tmp/runs"
