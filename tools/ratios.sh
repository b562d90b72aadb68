#!/usr/bin/env bash
# Measures the window build against the floor (bench/floor: a plain SDL2 window at 60
# frames a second, empty or drawing N textured quads) under Xvfb, the two run one after
# the other in several pairs, the order swapped every pair, and prints the ratios, each
# with its raw pairs (the game's figure / the floor's, in run order):
#   busy play CPU per tick / the floor's CPU per frame with the same quads, at 540x960 and 1080x1920
#   ticks per second of busy play at 1080x1920 (60 is the target)
#   first frame (exec to first present) / the empty floor's
#   peak memory of busy play / the empty floor's
#   static screen CPU per tick in the run's second half / the empty floor's CPU per frame
#   (and, not a target, the same over the whole run after the first frame: the start's
#   remaining work and the level popup's entrance included), on a returning player's
#   second start of the same data folder: its made sounds are read from the sound cache
# Busy play is a returning player's: a new player's first game is the tutorial board and
# the mode's help, measured apart (ticks per second of a new player's first games).
# then a bot run recorded through SDL's disk audio driver: the mix's peak and its clipped
# samples, and the growth of resident memory over headless bot games (after GAMES, default
# 5000, less after 100).
#   bash tools/ratios.sh [PAIRS]       (default 3; 0 skips the window runs)
# GAME=path/to/blockpuzzle measures another build of the game (the floor stays this one's);
# QUADS (default 260, a play frame's draw calls) and FRAMES (default 600) change the runs.
set -euo pipefail
cd "$(dirname "$0")/.."
pairs=${1:-3}
quads=${QUADS:-260}
frames=${FRAMES:-600}
if [ -z "${RATIOS_INNER:-}" ]; then
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  ninja -C build/release blockpuzzle floor >/dev/null
  RATIOS_INNER=1 exec xvfb-run -a -s "-screen 0 1200x2000x24" bash "$0" "$@"
fi
game=${GAME:-$PWD/build/release/blockpuzzle}
floor=$PWD/build/release/floor
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

val() { sed -n "s/^$2: \([-0-9.]*\).*/\1/p" "$1" | tail -1; }
mean() { sed -n 's/^cpu per drawn frame ms: mean \([0-9.]*\) worst \([0-9.]*\)/\1 \2/p' "$1"; }

runGame() {  # name size args...  (a fresh data folder)
  rm -rf "$tmp/data"
  runAgain "$@"
}
runAgain() {  # name size args...  (the data folder the last run left)
  local name=$1 size=$2; shift 2
  "$game" --size "$size" --frames "$frames" --data-dir "$tmp/data" --stats "$@" >"$tmp/$name.$p" 2>/dev/null
}
runFloor() {  # name quads size
  "$floor" --quads "$2" --size "$3" --frames "$frames" >"$tmp/$1.$p"
}
# A returning player: the first games (tutorial boards, the hand, the modes' helps) are behind.
printf 'leveltut\tint\t1\ntimetut\tint\t1\nbombtut\tint\t1\nisHelpShown_TIMED\tint\t1\nisHelpShown_BLAST\tint\t1\n' >"$tmp/returning.txt"
gameSide() {
  runGame busy540 540x960 --bot 1000 --watch --mode time --seed $((p + 1)) --set-prefs "$tmp/returning.txt"
  runGame busy1080 1080x1920 --bot 1000 --watch --mode time --seed $((p + 1)) --set-prefs "$tmp/returning.txt"
  runGame first1080 1080x1920 --bot 1000 --watch --mode time --seed $((p + 1))
  # A returning player's Level board: a new player's first game animates its help hand
  # for as long as it is up, which is not a static screen.
  # The first start on a fresh folder gives the first-frame row (as a new install's); the
  # static rows are the second start on the folder it left, as a returning player's.
  runGame staticfirst 540x960 --mode level --set-prefs "$tmp/returning.txt"
  runAgain static 540x960 --mode level --set-prefs "$tmp/returning.txt"
}
floorSide() {
  runFloor quads540 "$quads" 540x960
  runFloor quads1080 "$quads" 1080x1920
  runFloor empty 0 540x960
}

for (( p = 0; p < pairs; ++p )); do
  if (( p % 2 == 0 )); then gameSide; floorSide; else floorSide; gameSide; fi
  {
    echo "busy540 $(val "$tmp/busy540.$p" 'cpu per tick after first frame ms') $(val "$tmp/quads540.$p" 'cpu per frame ms')"
    echo "busy1080 $(val "$tmp/busy1080.$p" 'cpu per tick after first frame ms') $(val "$tmp/quads1080.$p" 'cpu per frame ms')"
    echo "fps1080 $(val "$tmp/busy1080.$p" 'ticks per second after first frame') 1"
    echo "first $(val "$tmp/staticfirst.$p" 'first frame ms') $(val "$tmp/empty.$p" 'first frame ms')"
    echo "memory $(val "$tmp/busy540.$p" 'peak memory') $(val "$tmp/empty.$p" 'peak memory')"
    echo "static $(val "$tmp/static.$p" 'cpu per tick in the second half ms') $(val "$tmp/empty.$p" 'cpu per frame ms')"
    echo "staticall $(val "$tmp/static.$p" 'cpu per tick after first frame ms') $(val "$tmp/empty.$p" 'cpu per frame ms')"
    echo "first1080 $(val "$tmp/first1080.$p" 'ticks per second after first frame') 1"
  } >>"$tmp/pairs"
  echo "pair $((p + 1)) of $pairs done" >&2
done

if (( pairs > 0 )); then
echo "ratios to the floor over $pairs pairs (median, min to max); $quads quads, $frames frames a run"
awk '
  { r = ($3 > 0) ? $2 / $3 : 0; v[$1] = v[$1] " " r; raw[$1] = raw[$1] "  " $2 "/" $3 }
  END {
    split("busy540 busy1080 fps1080 first1080 first memory static staticall", order, " ")
    label["busy540"] = "busy play CPU per tick, 540x960   (target <= 1.0)"
    label["busy1080"] = "busy play CPU per tick, 1080x1920 (target <= 1.0)"
    label["fps1080"] = "busy play ticks per second, 1080x1920 (target 60; not a ratio)"
    label["first"] = "first frame                       (target <= 1.2)"
    label["memory"] = "peak memory                       (target <= 1.1)"
    label["first1080"] = "a new player'"'"'s first game, ticks per second, 1080x1920 (not a ratio)"
    label["static"] = "static screen CPU per tick, second half, warm (target <= 0.1)"
    label["staticall"] = "static screen CPU per tick, whole run, warm (not a target)"
    for (i = 1; i <= 8; ++i) {
      k = order[i]; n = split(substr(v[k], 2), a, " ")
      for (x = 1; x <= n; ++x) for (y = x + 1; y <= n; ++y) if (a[y] < a[x]) { t = a[x]; a[x] = a[y]; a[y] = t }
      med = (n % 2) ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
      printf "  %-62s %7.2f  (%.2f to %.2f)\n", label[k], med, a[1], a[n]
      printf "  %-62s %s\n", "    pairs, game/floor:", raw[k]
    }
  }' "$tmp/pairs"
echo "  the static run's sounds (last pair): made $(val "$tmp/static.$((pairs - 1))" 'sounds made'), read from the cache $(val "$tmp/static.$((pairs - 1))" 'sounds read from the cache')"
fi

# The mix, recorded: 15 s of busy play through the disk driver (16-bit samples).
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$tmp/mix.raw" \
  "$game" --bot 1000 --watch --mode time --seed 1 --frames 900 --data-dir "$tmp/mixdata" >/dev/null 2>&1
python3 - "$tmp/mix.raw" <<'PY'
import array, sys
a = array.array('h')
with open(sys.argv[1], 'rb') as f:
    a.frombytes(f.read())
peak = max((abs(x) for x in a), default=0)
clipped = sum(1 for x in a if x >= 32767 or x <= -32767)
print(f"mix over {len(a) / 2 / 44100:.1f} s of busy play (disk audio driver): peak {peak / 32768:.3f} of full scale, {clipped} clipped samples")
PY

# Memory over many games: the heap the game holds at the end of a headless bot run of GAMES
# games against one of 100, both from a fresh data folder; and resident memory, which also
# counts what the allocator keeps of earlier peaks.
games=${GAMES:-5000}
memrun() {
  rm -rf "$tmp/memdata"
  "$game" --bot "$1" --seed 1 --data-dir "$tmp/memdata" --stats >"$tmp/mem.$1"
}
memrun 100
memrun "$games"
for what in 'heap in use' 'resident memory'; do
  short=$(val "$tmp/mem.100" "$what")
  long=$(val "$tmp/mem.$games" "$what")
  if [ -n "$short" ] && [ -n "$long" ]; then
    target=""
    [ "$what" = 'heap in use' ] && target=" (target within 1)"
    awk -v a="$short" -v b="$long" -v n="$games" -v w="$what" -v t="$target" 'BEGIN { printf "%s after %d headless bot games less after 100: %+.2f MiB%s\n", w, n, (b - a) / 1024, t }'
  else
    echo "$what: this build of the game does not print it (--stats)"
  fi
done
