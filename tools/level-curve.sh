#!/usr/bin/env bash
# Measures Level mode's curve with the bot. For each band of levels (the barrier bands of
# levels.json, then up to the last level measured) the bot plays GAMES level attempts:
# game g starts at a level of the band (spread over the band), its check point set there,
# on a fresh profile. An attempt is one level from its start to its pass or to the game's
# end (the revive, when the bot takes it, belongs to the attempt). The script prints, per
# band, the targets, the attempts finished within the frame budget, the share passed, and
# the mean drops of a passed level.
#   bash tools/level-curve.sh [GAMES] [SKILL]    (default 20 and plan; the Release build)
# JOBS (default 4) games run at once; LAST (default 120) is the last level measured;
# ASSETS points the game at another copy of the scene data.
set -euo pipefail
cd "$(dirname "$0")/.."
games=${1:-20}
skill=${2:-plan}
jobs=${JOBS:-4}
last=${LAST:-120}
case "$games" in ''|*[!0-9]*) echo "level-curve.sh: GAMES is a whole number" >&2; exit 2 ;; esac
case "$skill" in greedy|plan) ;; *) echo "level-curve.sh: SKILL is greedy or plan" >&2; exit 2 ;; esac
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C build/release blockpuzzle >/dev/null
bin=$PWD/build/release/blockpuzzle
levels=${ASSETS:-assets}/levels.json
[ -n "${ASSETS:-}" ] && export BLOCKPUZZLE_ASSETS=$ASSETS
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The bands: "first last" per line, from the barrier bands and the last level.
python3 - "$levels" "$last" >"$tmp/bands" <<'EOF'
import json, sys
d = json.load(open(sys.argv[1])); last = int(sys.argv[2])
prev = 0
for up, _ in d.get("barrierBands", []):
    if prev >= last: break
    print(prev + 1, min(up, last)); prev = up
if prev < last: print(prev + 1, last)
EOF
target() { python3 -c "import json;t=json.load(open('$levels'))['targets'];print(t[min($1,len(t)-1)])"; }

# One game: the trace of a bot that starts at LEVEL, for at most enough frames for a few
# attempts of that level's target (13 frames a drop, 9 points a drop, with room to spare).
cat >"$tmp/one.sh" <<'EOF'
#!/usr/bin/env bash
set -u
bin=$1 skill=$2 level=$3 seed=$4 frames=$5 out=$6
d=$(mktemp -d)
printf 'leveltut\tint\t1\n_levelt\tint\t%d\ncheckpoint\tint\t%d\n' "$level" "$level" >"$d/prefs.txt"
"$bin" --bot 1 --bot-skill "$skill" --mode level --seed "$seed" --data-dir "$d" --set-prefs "$d/prefs.txt" \
    --frames "$frames" --trace "$out" >/dev/null 2>&1 || true
rm -rf "$d"
EOF
chmod +x "$tmp/one.sh"

while read -r first lastl; do
  for g in $(seq 1 "$games"); do
    level=$((first + (g - 1) % (lastl - first + 1)))
    frames=$(( $(target "$level") * 6 + 6000 ))
    echo "$bin $skill $level $((first * 1000 + g)) $frames $tmp/t-$first-$g.txt"
  done
done <"$tmp/bands" | xargs -P "$jobs" -L 1 "$tmp/one.sh"

printf '%-9s %-14s %9s %9s %16s %8s\n' "levels" "targets" "attempts" "passed" "drops per level" "cut"
while read -r first lastl; do
  awk -v lo="$first" -v hi="$lastl" '
    function close_attempt(passed) {
      if (cur >= lo && cur <= hi) { n++; if (passed) { p++; d += drops } }
      open = 0
    }
    # Each file is one game; a file that ends with its attempt open was cut by the frames.
    FNR == 1 && NR > 1 { if (open) { if (ended && !revived) close_attempt(0); else if (cur >= lo && cur <= hi) cut++ } open = 0 }
    / level start / {
      if (open && ended && revived && $4 == cur) { ended = 0; revived = 0; next }
      if (open && ended) close_attempt(0)
      open = 1; cur = $4; drops = 0; ended = 0; revived = 0; next
    }
    / drop / { if (open) drops++; next }
    / level pass / { if (open) close_attempt(1); next }
    / end / { if (open) ended = 1; next }
    / ad rewarded rewarded/ { if (ended) revived = 1; next }
    END {
      if (open) { if (ended && !revived) close_attempt(0); else if (cur >= lo && cur <= hi) cut++ }
      share = n ? sprintf("%.0f%%", 100 * p / n) : "-"
      per = p ? sprintf("%.0f", d / p) : "-"
      printf "%d %d %s %s %d\n", n, p, share, per, cut
    }' "$tmp"/t-"$first"-*.txt >"$tmp/sum"
  read -r n p share per cut <"$tmp/sum"
  printf '%-9s %-14s %9s %9s %16s %8s\n' "$first-$lastl" "$(target "$first")-$(target "$lastl")" "$n" "$share" "$per" "$cut"
done <"$tmp/bands"
