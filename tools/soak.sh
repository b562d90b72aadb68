#!/usr/bin/env bash
# Soaks the sanitizer build: the bot plays every mode, greedy and planning in turn, with
# several seeds and advert settings, in parallel, for a bounded time.
#   bash tools/soak.sh [SECONDS] [JOBS]        (default 60 s, one job per processor)
#   SOAK_GAME_SECONDS=N bash tools/soak.sh ... bounds each game at N seconds of game time
#                                              (--bot-game-seconds, default 600), so that
#                                              a bot that never loses still ends its games
# Each job plays batches of games in a fresh data folder and keeps it between batches,
# so later batches start from a played profile. Prints the games played per mode and
# every finding (a sanitizer report, a crash, a non-zero exit), with the command
# that gives it again; exits 1 when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-60}
jobs=${2:-$(nproc 2>/dev/null || echo 2)}
gamesecs=${SOAK_GAME_SECONDS:-600}
case "$secs$jobs$gamesecs" in *[!0-9]*) echo "soak.sh: SECONDS, JOBS and SOAK_GAME_SECONDS are whole numbers" >&2; exit 2 ;; esac

cmake -S . -B build/debug -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
ninja -C build/debug blockpuzzle
bin=$PWD/build/debug/blockpuzzle
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tools/lsan.supp}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

modes=(level time blast)
# Advert settings: every ad, half of them, none, offline loads, no network at all.
ads=("BLOCKPUZZLE_ADS_FILL=1" "BLOCKPUZZLE_ADS_FILL=0.5" "BLOCKPUZZLE_ADS_FILL=0"
     "BLOCKPUZZLE_ADS_LOAD=0" "BLOCKPUZZLE_OFFLINE=1" "BLOCKPUZZLE_ADS_FILL=0.3 BLOCKPUZZLE_ADS_SEED=7")
out=$(mktemp -d /tmp/blockpuzzle-soak-XXXXXX)
: >"$out/batches"
: >"$out/games"
end=$(( $(date +%s) + secs ))
batch=10

worker() {
  local w=$1 mode=${modes[$(( $1 % 3 ))]} ad=${ads[$(( $1 % ${#ads[@]} ))]}
  local data=$out/data-$w seed=$(( 1000 + $1 * 7919 )) games=0 nbatch=0
  mkdir -p "$data"
  while [ "$(date +%s)" -lt "$end" ]; do
    local log=$out/run-$w-$seed.log cmd skill=greedy
    # Greedy and planning batches in turn, the second three jobs starting with the
    # planning bot, so that six jobs play both bots in every mode from the start.
    [ $(( (w / 3 + nbatch) % 2 )) -eq 1 ] && skill=plan
    nbatch=$(( nbatch + 1 ))
    cmd="env $ad $bin --bot $batch --mode $mode --bot-skill $skill --bot-game-seconds $gamesecs --seed $seed --data-dir $data"
    # The game stops cleanly on SIGTERM and reports the games it finished, so a batch
    # still running at the end is cut there and counted.
    local left=$(( end - $(date +%s) + 5 ))
    set +e
    timeout "$left" $cmd >"$log" 2>&1
    local rc=$?
    set -e
    local g
    g=$(sed -n 's/^games: //p' "$log" | tail -1)
    games=$(( games + ${g:-0} ))
    echo "$mode $skill ${g:-0}" >>"$out/batches"
    # Exit 124 is the cut at the end of the soak, not the game's.
    if [ "$rc" -eq 124 ] && [ "$(date +%s)" -ge "$end" ]; then rc=0; fi
    if [ "$rc" -ne 0 ] || grep -qE 'ERROR: .*Sanitizer|runtime error|LeakSanitizer' "$log"; then
      echo "finding: exit $rc: $cmd (log $log)" >>"$out/findings"
      grep -m3 -E 'ERROR: |runtime error|SUMMARY' "$log" | sed 's/^/  /' >>"$out/findings" || true
    else
      rm -f "$log"
    fi
    seed=$(( seed + 1 ))
  done
  echo "$mode $games" >>"$out/games"
}

for (( w = 0; w < jobs; ++w )); do worker "$w" & done
wait
for m in "${modes[@]}"; do
  echo "$m: $(awk -v m="$m" '$1 == m { s += $2 } END { print s + 0 }' "$out/games") games" \
    "($(awk -v m="$m" '$1 == m && $2 == "greedy" { s += $3 } END { print s + 0 }' "$out/batches") greedy," \
    "$(awk -v m="$m" '$1 == m && $2 == "plan" { s += $3 } END { print s + 0 }' "$out/batches") planning)"
done
if [ -s "$out/findings" ]; then
  cat "$out/findings"
  echo "findings kept in $out"
  exit 1
fi
echo "no findings"
rm -rf "$out"
