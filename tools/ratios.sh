#!/usr/bin/env bash
# Measures the window build against the floor (bench/floor: a plain SDL2 window at 60
# frames a second, empty or drawing N textured quads) under Xvfb, the two run one after
# the other in several pairs, the order swapped every pair, and prints the ratios, each
# with its raw pairs (the game's figure / the floor's, in run order). The floor runs
# twice each time, on SDL's default renderer (OpenGL, on llvmpipe without a graphics
# device) and on the software renderer, and each row takes the cheaper of the two. For
# busy play the floor draws the game's own mean number of draw calls of that run over the
# same share of the window (both counted by the game, not assumed), and both sides give
# the process's CPU (start-up included) per drawn frame:
#   busy play CPU per drawn frame / the floor's with the same calls, at 540x960 and 1080x1920
#   ticks per second of busy play at 1080x1920 (60 is the target)
#   first frame (exec to first present) / the empty floor's
#   peak memory of busy play / the empty floor's of the same size, at 540x960 and 1080x1920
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
# FRAMES (default 1200: 20 s) changes the runs; QUADS (default 260) is the floor's number
# of quads against a game that does not count its calls (a build from before the count).
set -euo pipefail
cd "$(dirname "$0")/.."
pairs=${1:-3}
quads=${QUADS:-260}
frames=${FRAMES:-1200}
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
# The process's CPU over its drawn frames, start-up included (the game's --stats give
# both figures in every build).
perDrawn() { awk -v c="$(val "$1" 'cpu seconds')" -v d="$(val "$1" 'frames drawn')" 'BEGIN { printf "%.3f", (d > 0) ? c * 1000 / d : 0 }'; }

runGame() {  # name size args...  (a fresh data folder)
  rm -rf "$tmp/data"
  runAgain "$@"
}
runAgain() {  # name size args...  (the data folder the last run left)
  local name=$1 size=$2; shift 2
  "$game" --size "$size" --frames "$frames" --data-dir "$tmp/data" --stats "$@" >"$tmp/$name.$p" 2>/dev/null
}
runFloor() {  # name quads size share: on the default renderer (.gl) and the software one (.sw)
  "$floor" --quads "$2" --size "$3" --share "$4" --frames "$frames" >"$tmp/$1.gl.$p"
  SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 \
    "$floor" --quads "$2" --size "$3" --share "$4" --frames "$frames" >"$tmp/$1.sw.$p"
}
# The cheaper floor's figure of a run: "value renderer".
cheaper() {  # name key
  local gl sw
  gl=$(val "$tmp/$1.gl.$p" "$2")
  sw=$(val "$tmp/$1.sw.$p" "$2")
  awk -v g="$gl" -v s="$sw" 'BEGIN { if (s != "" && (g == "" || s + 0 < g + 0)) print s, "sw"; else print g, "gl" }'
}
# The calls and the share of the window the game's run drew a frame (the defaults for a
# build that does not count them).
callsOf() { local c; c=$(val "$1" 'draw calls per drawn frame'); echo "${c:-$quads}"; }
shareOf() { local s; s=$(val "$1" 'redrawn share of the window per drawn frame'); echo "${s:-1}"; }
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
floorEmpty() {
  runFloor empty 0 540x960 1
  runFloor empty1080 0 1080x1920 1
}
floorBusy() {  # after the game's side of the pair: it draws what the game's runs drew
  runFloor quads540 "$(callsOf "$tmp/busy540.$p")" 540x960 "$(shareOf "$tmp/busy540.$p")"
  runFloor quads1080 "$(callsOf "$tmp/busy1080.$p")" 1080x1920 "$(shareOf "$tmp/busy1080.$p")"
}
row() {  # name game-figure floor-run floor-key
  local f
  f=$(cheaper "$3" "$4")
  echo "$1 $2 $f"
}

for (( p = 0; p < pairs; ++p )); do
  if (( p % 2 == 0 )); then gameSide; floorEmpty; floorBusy; else floorEmpty; gameSide; floorBusy; fi
  {
    row busy540 "$(perDrawn "$tmp/busy540.$p")" quads540 'cpu per drawn frame from exec ms'
    row busy1080 "$(perDrawn "$tmp/busy1080.$p")" quads1080 'cpu per drawn frame from exec ms'
    echo "fps1080 $(val "$tmp/busy1080.$p" 'ticks per second after first frame') 1 -"
    row first "$(val "$tmp/staticfirst.$p" 'first frame ms')" empty 'first frame ms'
    row memory "$(val "$tmp/busy540.$p" 'peak memory')" empty 'peak memory'
    row memory1080 "$(val "$tmp/busy1080.$p" 'peak memory')" empty1080 'peak memory'
    row static "$(val "$tmp/static.$p" 'cpu per tick in the second half ms')" empty 'cpu per frame ms'
    row staticall "$(val "$tmp/static.$p" 'cpu per tick after first frame ms')" empty 'cpu per frame ms'
    echo "first1080 $(val "$tmp/first1080.$p" 'ticks per second after first frame') 1 -"
  } >>"$tmp/pairs"
  echo "busy540 calls $(callsOf "$tmp/busy540.$p") share $(shareOf "$tmp/busy540.$p"); busy1080 calls $(callsOf "$tmp/busy1080.$p") share $(shareOf "$tmp/busy1080.$p")" >>"$tmp/drawn"
  echo "pair $((p + 1)) of $pairs done" >&2
done

if (( pairs > 0 )); then
echo "ratios to the cheaper floor over $pairs pairs (median, min to max); $frames frames a run"
awk '
  { r = ($3 > 0) ? $2 / $3 : 0; v[$1] = v[$1] " " r; raw[$1] = raw[$1] "  " $2 "/" $3 (($4 != "-") ? " " $4 : "") }
  END {
    split("busy540 busy1080 fps1080 first1080 first memory memory1080 static staticall", order, " ")
    label["busy540"] = "busy play CPU per drawn frame, 540x960   (target <= 0.7)"
    label["busy1080"] = "busy play CPU per drawn frame, 1080x1920 (target <= 0.7)"
    label["fps1080"] = "busy play ticks per second, 1080x1920 (target 60; not a ratio)"
    label["first"] = "first frame                       (target <= 1.2)"
    label["memory"] = "peak memory, 540x960              (target <= 2.5)"
    label["memory1080"] = "peak memory, 1080x1920            (target <= 2.5)"
    label["first1080"] = "a new player'"'"'s first game, ticks per second, 1080x1920 (not a ratio)"
    label["static"] = "static screen CPU per tick, second half, warm (target <= 0.05)"
    label["staticall"] = "static screen CPU per tick, whole run, warm (not a target)"
    for (i = 1; i <= 9; ++i) {
      k = order[i]; n = split(substr(v[k], 2), a, " ")
      for (x = 1; x <= n; ++x) for (y = x + 1; y <= n; ++y) if (a[y] < a[x]) { t = a[x]; a[x] = a[y]; a[y] = t }
      med = (n % 2) ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
      printf "  %-62s %7.2f  (%.2f to %.2f)\n", label[k], med, a[1], a[n]
      printf "  %-62s %s\n", "    pairs, game/floor (the cheaper floor):", raw[k]
    }
  }' "$tmp/pairs"
echo "  what the game drew a frame, per pair (the busy floors drew the same):"
sed 's/^/    /' "$tmp/drawn"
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
