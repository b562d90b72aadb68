#!/usr/bin/env bash
# Screenshots of every screen and popup the game shows, drawn headless at the canvas's
# full size, for a pixel comparison before and after a change to how screens are built:
#   bash tools/screens.sh shoot GAME_BINARY OUT_DIR   # one PNG per screen into OUT_DIR
#   bash tools/screens.sh compare BEFORE_DIR AFTER_DIR  # every pair, pixel by pixel
# Each screen is reached from a fresh profile by a short script (taps by object name) or
# by the bot playing a seeded game for a number of frames; the returning player's
# profile skips the first games' boards and help screens, the first-play ones keep them.
# compare exits 1 when any pair differs or is missing. SCREENS_PREFS adds store keys to
# every screen's profile, in the PREFS form below (for one language with large text:
# SCREENS_PREFS="_language text de,_largeText int 1").
set -euo pipefail
cd "$(dirname "$0")/.."

# NAME|PROFILE (returning or first)|SCRIPT (commands separated by ';', or none)|
#   PREFS (more store keys, "KEY TYPE VALUE" separated by ',')|FLAGS (more flags; the word
#   @ranks: the leaderboard and time servers are a blockpuzzle-server beside the game
#   binary, on a free port of 127.0.0.1, holding five players)
SCREENS=(
  "SelectMode|returning|wait 3"
  "PopupSettings|returning|wait 2;tap BtnSettings;wait 2"
  "PopupRate|returning|wait 2;tap BtnRate;wait 2"
  "PopupRanks|returning|wait 2;tap BtnRanks;wait 2"
  "PopupNotConnect|returning|net off;wait 2;tap BtnRanks;wait 3"
  "Quests|returning|wait 2;tap BtnQuest;wait 2"
  "SelectLanguage|returning|wait 2;tap BtnLanguage;wait 2"
  "Shop|returning|wait 2;tap BtnShop;wait 2"
  "SettingsScreen|returning|wait 2;tap BtnMore;wait 2"
  "Statistics|returning|wait 2;tap BtnMore;wait 2;tap BtnSettingsStats;wait 2"
  "DailyRanks|returning|wait 2;tap BtnDailyRanks;wait 2"
  "PopupRanksRows|returning|wait 2;tap BtnRanks;wait 3;tap BtnRanksTime;wait 3||@ranks"
  "QuitConfirm|returning|key back;wait 2"
  "PlayLevel|returning|wait 2;tap btn-classic;wait 3"
  "PlayTime|returning|wait 2;tap btn-timed;wait 3"
  "PlayBlast|returning|wait 2;tap btn-blast;wait 3"
  "Paused|returning|wait 2;tap btn-classic;wait 3;tap btnPause;wait 2"
  "SkillShop|returning|wait 2;tap btn-classic;wait 3;tap BtnSkillRota;wait 2"
  "SkillLocked|returning|wait 2;tap btn-classic;wait 3;tap LockSkillBomb;wait 2"
  "FirstLevel|first|wait 2;tap btn-classic;wait 4"
  "HelpTime|first|wait 2;tap btn-timed;wait 4"
  "HelpBlast|first|wait 2;tap btn-blast;wait 4"
  "ReviveOffer|returning||_levelt int 0|--bot 1 --mode level --frames 540"
  "GameOver|returning||_levelt int 0|--bot 1 --mode level --frames 960"
  "NewRecord|returning||_levelt int 0|--bot 1 --mode blast --frames 940"
  "LevelComplete|returning||_levelt int 0|--bot 1 --bot-skill plan --mode level --frames 270"
  "LevelIntro|returning||_levelt int 0|--bot 1 --bot-skill plan --mode level --frames 366"
  "SkillShopOpen|returning|wait 2;tap btn-classic;wait 3;tap BtnSkillRota;wait 2|_skillrota int 0"
  "SkillReceived|returning|wait 2;tap btn-classic;wait 4|_levelt int 10"
  "SkillBombReceived|returning|wait 2;tap btn-classic;wait 4|_levelt int 15,_unlockSkill int 2"
  "NotEnoughStars|returning|wait 2;tap btn-classic;wait 3;tap BtnSkillRota;wait 2;tap BtnBuyRota;wait 1|_skillrota int 0,_Star int 0"
  "SkillUsedUp|returning|wait 2;tap btn-classic;wait 3;tap BtnSkillRota;wait 1;tap BtnSkillRota;wait 1;tap BtnSkillRota;wait 1;tap BtnSkillRota;wait 1;tap BtnSkillRota;wait 2|_skillrota int 9,_Firstrota int 1"
  "PlayLevelBoard|returning||_levelt int 0|--bot 4 --mode level --frames 2684"
  "PlayTimeBoard|returning||_levelt int 0|--bot 1 --mode time --frames 190"
  "PlayBlastBoard|returning||_levelt int 0|--bot 1 --mode blast --frames 290"
  "BombBlast|returning||_levelt int 0|--bot 6 --mode blast --frames 2030"
  "BombArmed|returning|wait 2;tap btn-classic;wait 3;tap BtnSkillBomb;wait 1|_levelt int 20,_skillbomb int 2,_Firstbomb int 1,_unlockSkill int 2,_unlockSkill2 int 1"
)

returning=$'leveltut\tint\t1\ntimetut\tint\t1\nbombtut\tint\t1\nisHelpShown_TIMED\tint\t1\nisHelpShown_BLAST\tint\t1\n'

# The five players of the @ranks screens, straight through the server's protocol.
fill_ranks() {
  python3 - "$1" "$2" <<'PY'
import json, sys, urllib.request
base, token = sys.argv[1], sys.argv[2]
for name, time, blast, level_score, level in [("Anna", 5000, 4000, 90000, 12), ("Bo", 123456, 77, 5000, 3),
                                              ("Carla", 42, 3, 100, 1), ("Dmitri", 999, 888, 777, 2),
                                              ("Eve", 1, 2, 3, 1)]:
    body = json.dumps({"id": -1, "uname": name, "best_score_survival": time, "best_score_bomb": blast,
                       "score_level_mode": level_score, "level_level_mode": level, "position": 0}).encode()
    req = urllib.request.Request(base + "/index.php/Velmont/brindle_login/" + token, body,
                                 {"Content-Type": "application/json"})
    urllib.request.urlopen(req, timeout=10).read()
PY
}

# Starts the server of the @ranks screens once (its URL in $ranks_base); stopped by shoot.
server_pid=""
ranks_base=""
ranks_token=""
start_ranks() {
  local server work=$1
  server="$(dirname "$game")/blockpuzzle-server"
  ranks_token=$(head -c 18 /dev/urandom | od -An -tx1 | tr -d ' \n')
  "$server" --port 0 --data-dir "$work/server" --token "$ranks_token" >"$work/server.out" 2>"$work/server.err" &
  server_pid=$!
  local i port=""
  for ((i = 0; i < 100; i++)); do
    port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/server.out" | head -n 1)
    [ -z "$port" ] || break
    sleep 0.1
  done
  [ -n "$port" ] || { echo "the server did not start: $(head -c 300 "$work/server.err")" >&2; return 1; }
  ranks_base="http://127.0.0.1:$port"
  fill_ranks "$ranks_base" "$ranks_token"
}

shoot() {
  game=$1
  local out=$2
  mkdir -p "$out"
  local work
  work=$(mktemp -d)
  trap 'if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null; fi; rm -rf "$work"' RETURN
  local entry name profile script prefs flags
  for entry in "${SCREENS[@]}"; do
    IFS='|' read -r name profile script prefs flags <<<"$entry"
    rm -rf "$work/data"
    : >"$work/prefs.txt"
    [ "$profile" != returning ] || printf '%s' "$returning" >"$work/prefs.txt"
    [ -z "$prefs" ] || tr ',' '\n' <<<"$prefs" | sed 's/ /\t/g' >>"$work/prefs.txt"
    [ -z "${SCREENS_PREFS:-}" ] || tr ',' '\n' <<<"$SCREENS_PREFS" | sed 's/ /\t/g' >>"$work/prefs.txt"
    local run=()
    if [ -n "$script" ]; then
      tr ';' '\n' <<<"$script" >"$work/script.txt"
      run=(--script "$work/script.txt")
    fi
    if [[ " $flags " == *" @ranks "* ]]; then
      [ -n "$server_pid" ] || start_ranks "$work" || continue
      flags=${flags//@ranks/--leaderboard-base $ranks_base --time-base $ranks_base --token $ranks_token}
    fi
    # shellcheck disable=SC2206  # the flags are words of this file
    run+=($flags)
    if ! "$game" --headless --seed 5 --size 1080x1920 --data-dir "$work/data" --set-prefs "$work/prefs.txt" \
      "${run[@]}" --screenshot "$out/$name.png" >/dev/null 2>"$work/err.txt"; then
      echo "$name: the run failed: $(head -c 300 "$work/err.txt")" >&2
      continue
    fi
    echo "$name"
  done
}

case "${1:-}" in
  shoot) shoot "$2" "$3" ;;
  compare) python3 tools/pngdiff.py "$2" "$3" ;;
  *) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
esac
