// The names of the preference keys the game keeps: the profile's counters and flags, the
// player's identity on the leaderboard and the best scores. Names only, no behaviour.
// Depends on: nothing.
#pragma once

class GameControllerContent {
public:
    // Running scores of the game in progress, per mode.
    static constexpr const char* SCORE_GAME = "_Coin";
    static constexpr const char* SCORE_GAME2 = "_CoinTime";
    static constexpr const char* SCORE_GAME3 = "_CoinBomb";
    // Level mode: current level and the check point a lost game returns to.
    static constexpr const char* LEVEL_GAME = "_levelt";
    static constexpr const char* CHECK_POINT = "checkpoint";
    // Stars, the currency skills are bought with.
    static constexpr const char* SKILLSTAR_GAME = "_Star";
    // Seconds left in the Time-mode game.
    static constexpr const char* TIME_SUR = "_timeSur";
    // Skill charges.
    static constexpr const char* SKILLRAPLACE_GAME = "_raplace";
    static constexpr const char* SKILLTIME_GAME = "_skilltime";
    static constexpr const char* SKILLROTA_GAME = "_skillrota";
    static constexpr const char* SKILLBOM_GAME = "_skillbomb";
    // First use of each skill.
    static constexpr const char* FIRSTSKILLRAPLACE_GAME = "_Firstraplace";
    static constexpr const char* FIRSTSKILLTIME_GAME = "_Firsttime";
    static constexpr const char* FIRSTSKILLROTA_GAME = "_Firstrota";
    static constexpr const char* FIRSTSKILLBOMB_GAME = "_Firstbomb";
    // Set when Time or Blast mode is chosen.
    static constexpr const char* CHECKCOINSTB = "_checkCoinsTimeAndBomd";
    // Prepared-board done flags.
    static constexpr const char* TUT_LEVELMODE = "leveltut";
    static constexpr const char* TUT_TIMEMODE = "timetut";
    static constexpr const char* TUT_BOMB = "bombtut";
    // Skill unlock counters.
    static constexpr const char* UNLOCKSKILL_GAME = "_unlockSkill";
    static constexpr const char* UNLOCKSKILL_GAME1 = "_unlockSkill1";
    static constexpr const char* UNLOCKSKILL_GAME2 = "_unlockSkill2";
    // Revive offer made in this game, per mode.
    static constexpr const char* WATCHVIDEOREVI_GAME = "_ViewWhatvideoRive";
    static constexpr const char* WATCHVIDEOTIME_GAME = "_ViewWhatvideotime";
    static constexpr const char* WATCHVIDEOBOMB_GAME = "_ViewWhatvideobomb";
    // Quest progress counters.
    static constexpr const char* QUEST1_GAME = "_quest1";
    static constexpr const char* QUEST2_GAME = "_quest2";
    static constexpr const char* QUEST3_GAME = "_quest3";
    static constexpr const char* QUEST4_GAME = "_quest4";
    static constexpr const char* QUEST5_GAME = "_quest5";
    static constexpr const char* QUEST6_GAME = "_quest6";
    static constexpr const char* QUEST7_GAME = "_quest7";
    static constexpr const char* QUEST8_GAME = "_quest8";
    // Quest 3, 4 or 5 is completed and its counter goes back to 0 when its reward ends
    // (kept across restarts; absent = not completed).
    static constexpr const char* QUESTDONE3_GAME = "_checkQ3";
    static constexpr const char* QUESTDONE4_GAME = "_checkQ4";
    static constexpr const char* QUESTDONE5_GAME = "_checkQ5";

    // The language the player chose (its code, "en"; missing: English). A text value.
    static constexpr const char* LANGUAGE = "_language";

    // Accessibility options (1 on; missing: off): inner marks on the square colours,
    // fades instead of movement, larger text.
    static constexpr const char* PATTERNS = "_patterns";
    static constexpr const char* REDUCED_MOTION = "_reducedMotion";
    static constexpr const char* LARGE_TEXT = "_largeText";

    // The player on the leaderboard and the best scores.
    static constexpr const char* USE_ID = "u_id";
    static constexpr const char* USE_NAME = "u_name";
    static constexpr const char* BEST_SCORE_SURVIVAL_PREF = "best_score_survival";
    static constexpr const char* BEST_SCORE_BOMB_PREF = "best_score_bomb";
    static constexpr const char* BEST_SCORE_LEVEL_PREF = "score_level_mode";
    static constexpr const char* BEST_LEVEL_PREF = "level_level_mode";
};
