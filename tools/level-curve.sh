#!/usr/bin/env bash
# Measures Level mode's curve with a bot. For each band of levels (1-10, 11-20, 21-30,
# 31-50, 51-70, 71-100, then up to the last level measured) the bot plays GAMES games:
# game g starts at a level of the band (spread over the band), its check point set there,
# on a fresh profile. An attempt is one level from its start to its pass or to the game's
# end (the revive, when the bot takes it, belongs to the attempt). The script prints, per
# band, the targets, the attempts finished within the frame budget, the share passed, the
# mean drops of a passed level and the median game time of a passed level in minutes
# (with the quartiles). Then, per check point, GAMES games that start there: the share
# that reach the next check point in that game, and the median game time they took.
#   bash tools/level-curve.sh [GAMES] [SKILL]    (default 20 and plan; the Release build)
# SKILL is plan, person or greedy. JOBS (default 3) games run at once; LAST (default
# 120) is the last level measured; ASSETS points the game at another copy of the scene
# data; CHECKPOINTS=0 leaves the check-point table out.
set -euo pipefail
cd "$(dirname "$0")/.."
games=${1:-20}
skill=${2:-plan}
jobs=${JOBS:-3}
last=${LAST:-120}
checkpoints=${CHECKPOINTS:-1}
case "$games" in ''|*[!0-9]*) echo "level-curve.sh: GAMES is a whole number" >&2; exit 2 ;; esac
case "$skill" in greedy|plan|person) ;; *) echo "level-curve.sh: SKILL is greedy, plan or person" >&2; exit 2 ;; esac
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C build/release -j"${BLOCKPUZZLE_JOBS:-3}" blockpuzzle >/dev/null
bin=$PWD/build/release/blockpuzzle
levels=${ASSETS:-assets}/levels.json
[ -n "${ASSETS:-}" ] && export BLOCKPUZZLE_ASSETS=$ASSETS
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The bands: "first last" per line, up to the last level.
python3 - "$last" >"$tmp/bands" <<'EOF'
import sys
last = int(sys.argv[1]); prev = 0
for up in (10, 20, 30, 50, 70, 100):
    if prev >= last: break
    print(prev + 1, min(up, last)); prev = up
if prev < last: print(prev + 1, last)
EOF
# The check points up to the last level, each with the next one ("from to" per line).
python3 - "$levels" "$last" >"$tmp/checks" <<'EOF'
import json, sys
c = [x for x in json.load(open(sys.argv[1]))["checkPoints"] if x <= int(sys.argv[2])]
for a, b in zip(c, c[1:]): print(a, b)
EOF
target() { python3 -c "import json;t=json.load(open('$levels'))['targets'];print(t[min($1,len(t)-1)])"; }
# Frames for a game that plays levels FIRST to LAST a few times over: about 13 frames a
# drop for the planning bot, 150 for the person bot, at about 9 points a drop.
budget() {
  python3 -c "
import json
t = json.load(open('$levels'))['targets']
pts = sum(t[min(l, len(t) - 1)] for l in range($1, $2 + 1))
per = {'plan': 13, 'person': 150, 'greedy': 13}['$skill']
print(int(pts / 9 * per * 3) + 6000)"
}

# One game: the trace of a bot that starts at LEVEL.
cat >"$tmp/one.sh" <<'EOF'
#!/usr/bin/env bash
set -u
bin=$1 skill=$2 level=$3 seed=$4 frames=$5 out=$6
d=$(mktemp -d)
printf 'leveltut\tint\t1\n_levelt\tint\t%d\ncheckpoint\tint\t%d\n' "$level" "$level" >"$d/prefs.txt"
"$bin" --bot 1 --bot-skill "$skill" --mode level --seed "$seed" --data-dir "$d" --set-prefs "$d/prefs.txt" \
    --frames "$frames" --trace "$out" >"$out.out" 2>/dev/null || true
rm -rf "$d"
EOF
chmod +x "$tmp/one.sh"

{
  while read -r first lastl; do
    for g in $(seq 1 "$games"); do
      level=$((first + (g - 1) % (lastl - first + 1)))
      echo "$bin $skill $level $((first * 1000 + g)) $(budget "$level" "$level") $tmp/t-$first-$g.txt"
    done
  done <"$tmp/bands"
  if [ "$checkpoints" = 1 ]; then
    while read -r from to; do
      for g in $(seq 1 "$games"); do
        echo "$bin $skill $from $((500000 + from * 1000 + g)) $(budget "$from" "$((to - 1))") $tmp/c-$from-$g.txt"
      done
    done <"$tmp/checks"
  fi
} | xargs -P "$jobs" -L 1 "$tmp/one.sh"

# The median and quartiles of a list of numbers, one a line: "q1 median q3" or "- - -".
quartiles() {
  sort -n | awk '{v[NR] = $1} END {
    if (!NR) { print "- - -"; exit }
    q = "";
    for (i = 1; i <= 3; i++) { k = (NR - 1) * i / 4 + 1; lo = int(k); hi = lo < NR ? lo + 1 : lo
      q = q sprintf(" %.1f", v[lo] + (v[hi] - v[lo]) * (k - lo)) }
    print substr(q, 2) }'
}

echo "levels, $skill bot, $games games a band"
printf '%-9s %-10s %9s %7s %7s %12s %18s %5s\n' "levels" "targets" "attempts" "passed" "drops" "median min" "quartiles min" "cut"
while read -r first lastl; do
  : >"$tmp/minutes"
  awk -v lo="$first" -v hi="$lastl" -v mins="$tmp/minutes" '
    function close_attempt(passed, t) {
      if (cur >= lo && cur <= hi) { n++; if (passed) { p++; d += drops; printf "%.3f\n", (t - start) / 60 >> mins } }
      open = 0
    }
    # Each file is one game; a file that ends with its attempt open was cut by the frames.
    FNR == 1 && NR > 1 { if (open) { if (ended && !revived) close_attempt(0); else if (cur >= lo && cur <= hi) cut++ } open = 0 }
    / level start / {
      if (open && ended && revived && $4 == cur) { ended = 0; revived = 0; next }
      if (open && ended) close_attempt(0)
      open = 1; cur = $4; drops = 0; ended = 0; revived = 0; start = $1; next
    }
    / drop / { if (open) drops++; next }
    / level pass / { if (open) close_attempt(1, $1); next }
    / end / { if (open) ended = 1; next }
    / ad rewarded rewarded/ { if (ended) revived = 1; next }
    END {
      if (open) { if (ended && !revived) close_attempt(0); else if (cur >= lo && cur <= hi) cut++ }
      share = n ? sprintf("%.0f%%", 100 * p / n) : "-"
      per = p ? sprintf("%.0f", d / p) : "-"
      printf "%d %d %s %s %d\n", n, p, share, per, cut
    }' "$tmp"/t-"$first"-*.txt >"$tmp/sum"
  read -r n p share per cut <"$tmp/sum"
  read -r q1 med q3 < <(quartiles <"$tmp/minutes")
  printf '%-9s %-10s %9s %7s %7s %12s %18s %5s\n' "$first-$lastl" "$(target "$first")-$(target "$lastl")" "$n" "$share" \
    "$per" "$med" "$q1-$q3" "$cut"
done <"$tmp/bands"

[ "$checkpoints" = 1 ] || exit 0
echo
echo "check points, $skill bot, $games games from each"
printf '%-9s %7s %9s %8s %12s\n' "from-to" "games" "reached" "cut" "median min"
while read -r from to; do
  : >"$tmp/minutes"
  # A game reaches the next check point when that level starts in it; a game that was
  # not over when its frames ran out was cut.
  for f in "$tmp"/c-"$from"-*.txt; do
    if awk -v to="$to" -v mins="$tmp/minutes" '/ level start / && !begun { start = $1; begun = 1 }
         / level start / && $4 == to { printf "%.3f\n", ($1 - start) / 60 >> mins; found = 1; exit }
         END { exit !found }' "$f"; then echo reached
    elif grep -q '^games: 1$' "$f.out"; then echo lost
    else echo cut; fi
  done >"$tmp/reach"
  n=$(wc -l <"$tmp/reach")
  r=$(grep -c '^reached' "$tmp/reach" || true)
  c=$(grep -c '^cut' "$tmp/reach" || true)
  read -r _ med _ < <(quartiles <"$tmp/minutes")
  printf '%-9s %7s %8s%% %8s %12s\n' "$from-$to" "$n" "$((n ? 100 * r / n : 0))" "$c" "$med"
done <"$tmp/checks"
