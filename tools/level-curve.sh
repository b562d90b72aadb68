#!/usr/bin/env bash
# Measures Level mode's curve with the bot: for the first level of each barrier band, the
# bot plays GAMES games starting there (its check point set to that level, so a lost game
# starts it again) and the script prints, per band, the share of games in which a level
# was passed and the mean drops per level passed.
#   bash tools/level-curve.sh [GAMES]          (default 40; uses the Release build)
# The bot places shapes by a simple rule, so its figures are a floor for a player's.
set -euo pipefail
cd "$(dirname "$0")/.."
games=${1:-40}
case "$games" in ''|*[!0-9]*) echo "level-curve.sh: GAMES is a whole number" >&2; exit 2 ;; esac
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C build/release blockpuzzle >/dev/null
bin=build/release/blockpuzzle
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
printf '%-10s %8s %8s %14s %18s\n' "levels" "target" "games" "passed share" "drops per level"
prev=0
for band in 1 4 9 14 19 29 49 69 100 120; do
  start=$((prev + 1))
  [ "$prev" -eq 0 ] && start=1
  dir="$tmp/$band"
  mkdir -p "$dir"
  printf 'leveltut\tint\t1\n_levelt\tint\t%d\ncheckpoint\tint\t%d\n' "$start" "$start" >"$dir/prefs.txt"
  out=$("$bin" --bot "$games" --mode level --seed "$band" --data-dir "$dir" --set-prefs "$dir/prefs.txt" \
        --trace "$dir/trace.txt" 2>/dev/null)
  drops=$(grep -c ' drop ' "$dir/trace.txt" || true)
  passes=$(grep -c ' level pass ' "$dir/trace.txt" || true)
  # A game counts as passing when a level pass comes before its end.
  passedGames=$(awk '/ level pass /{p=1} / end /{if(p)n++; p=0} END{print n+0}' "$dir/trace.txt")
  target=$(python3 -c "import json;t=json.load(open('assets/levels.json'))['targets'];print(t[min($start,len(t)-1)])" 2>/dev/null || echo "?")
  played=$(echo "$out" | awk -F': ' '/^games:/{print $2}')
  share=$(awk -v a="$passedGames" -v b="$played" 'BEGIN{printf "%.0f %%", (b>0 ? 100*a/b : 0)}')
  per=$(awk -v a="$drops" -v b="$passes" 'BEGIN{if (b>0) printf "%.0f", a/b; else print "-"}')
  printf '%-10s %8s %8s %14s %18s\n' "$start-$band" "$target" "$played" "$share" "$per"
  prev=$band
done
