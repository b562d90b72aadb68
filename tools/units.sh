#!/usr/bin/env bash
# The units of game/ as built: per unit its files, lines and the units below it whose
# symbols its library needs (from nm of the unit's static library), and any unit above it
# that it would need (none, or the build's link programs fail):
#   bash tools/units.sh [BUILD_DIR]   # default build/debug
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/debug}
units=$(sed -n '/^set(GAME_UNITS/,/)/p' CMakeLists.txt | tr -d '()' | tr -s ' \n' ' ' | sed "s/^setGAME_UNITS //")
python3 - "$build" $units <<'PY'
import glob, os, subprocess, sys
build, units = sys.argv[1], sys.argv[2:]
def symbols(lib, defined):
    flags = ["--defined-only"] if defined else ["-u"]
    out = subprocess.run(["nm", "-g", *flags, lib], capture_output=True, text=True, check=True).stdout
    found = set()
    for line in out.splitlines():
        parts = line.split()
        if not parts or line.endswith(":"):
            continue
        if not defined:
            found.add(parts[-1])
        elif len(parts) >= 3 and parts[1] in "TDBRVWu":
            found.add(parts[2])
    return found
defs, needs = {}, {}
for u in units:
    lib = os.path.join(build, "libgame_%s.a" % u.replace("/", "_"))
    defs[u] = symbols(lib, True)
    needs[u] = symbols(lib, False) - defs[u]
print("| unit | files | lines | needs | needs from above |")
print("|---|---|---|---|---|")
for i, u in enumerate(units):
    files = sorted(glob.glob(os.path.join("game", u, "*.[ch]pp")))
    lines = sum(sum(1 for _ in open(f, encoding="utf-8")) for f in files)
    below = [v for v in units[:i] if needs[u] & defs[v]]
    own_and_below = set().union(*(defs[v] for v in units[:i + 1]))
    above = [v for v in units[i + 1:] if needs[u] & (defs[v] - own_and_below)]
    print("| %s | %d | %d | %s | %s |" % (u, len(files), lines, ", ".join(below) or "-", ", ".join(above) or "none"))
PY
