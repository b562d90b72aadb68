// The player profile: loading from the preference store, and one write-and-flush per
// change. Counters stop at the ends of the 32-bit range; a stored score, level or check
// point below 0 is read as 0; nothing else is clamped or checked, callers check balances
// first.
// Depends on: engine/prefs, engine/host, engine/log, GameControllerContent.
#include "game/persist/profile/GlobalVariables.hpp"

#include <algorithm>

#include <string>

#include "engine/host.hpp"
#include "engine/log.hpp"
#include "engine/math.hpp"
#include "engine/prefs.hpp"
#include "game/persist/profile/AccessOptions.hpp"
#include "game/persist/profile/GameControllerContent.hpp"

using eng::PlayerPrefs::GetFloat;
using eng::PlayerPrefs::GetInt;
using eng::PlayerPrefs::HasKey;

// Set at the end of Awake and nulled when that same object is destroyed, so code reaching the
// profile through it has to test it first.
eng::Ref<GlobalVariables> GlobalVariables::_globalVariables;

namespace {
using GCC = GameControllerContent;

// Counters stop at the ends of the 32-bit range instead of wrapping round.
std::int32_t plus(std::int32_t a, std::int32_t b) { return eng::SaturatedAdd(a, b); }
// Stops only at the 32-bit minimum, not at zero: 2 less 5 gives -3.
std::int32_t minus(std::int32_t a, std::int32_t b) { return eng::SaturatedSub(a, b); }
}  // namespace

// Loads every key in a fixed order. A missing key is written as 0 without a flush; a new
// player gets one rotate charge, flushed at once; a missing time is stored as 0 but held
// as a full game's time.
void GlobalVariables::Awake() {
    // The third argument picks the overload with a lower bound. A stored -4 is read as 0 for this
    // key, while a key loaded without a bound, such as the stars, keeps its -4.
    LoadInt(GCC::CHECK_POINT, _levelCheckPoint, 0);
    LoadInt(GCC::TUT_LEVELMODE, _CheckTutlevelMode);
    LoadInt(GCC::TUT_TIMEMODE, _CheckTutTimeMode);
    LoadInt(GCC::TUT_BOMB, _CheckTutBombMode);
    LoadInt(GCC::SCORE_GAME, _Coin, 0);
    LoadInt(GCC::SCORE_GAME2, _CoinTime, 0);
    LoadInt(GCC::SCORE_GAME3, _CoinBomb, 0);
    LoadInt(GCC::LEVEL_GAME, _txtlevel, 0);
    // The key's presence decides, not its value: a player who has spent the last charge has a
    // stored 0 and gets no second free one.
    if (HasKey(GCC::SKILLROTA_GAME)) {
        _sdRota = GetInt(GCC::SKILLROTA_GAME);
    } else {
        eng::PlayerPrefs::SetInt(GCC::SKILLROTA_GAME, 1);
        eng::PlayerPrefs::Save();
        _sdRota = 1;
    }
    LoadInt(GCC::SKILLBOM_GAME, _sdBomb);
    LoadInt(GCC::SKILLSTAR_GAME, _Star);
    LoadInt(GCC::SKILLRAPLACE_GAME, _raplace);
    LoadInt(GCC::SKILLTIME_GAME, _sdTime);
    LoadInt(GCC::UNLOCKSKILL_GAME, _unlockSkill);
    LoadInt(GCC::UNLOCKSKILL_GAME1, _unlockSkill1);
    LoadInt(GCC::UNLOCKSKILL_GAME2, _unlockSkill2);
    LoadInt(GCC::WATCHVIDEOREVI_GAME, _ViewWhatvideoRive);
    LoadInt(GCC::WATCHVIDEOTIME_GAME, _ViewWhatvideoRiveTime);
    LoadInt(GCC::WATCHVIDEOBOMB_GAME, _ViewWhatvideoRiveBomb);
    LoadInt(GCC::QUEST1_GAME, _Q1);
    LoadInt(GCC::QUEST2_GAME, _Q2);
    LoadInt(GCC::QUEST3_GAME, _Q3);
    LoadInt(GCC::QUEST4_GAME, _Q4);
    LoadInt(GCC::QUEST5_GAME, _Q5);
    LoadInt(GCC::QUEST6_GAME, _Q6);
    LoadInt(GCC::QUEST7_GAME, _Q7);
    LoadInt(GCC::QUEST8_GAME, _Q8);
    // The completion flags of quests 3 to 5 are read only when stored (nothing is written
    // for a player who never completed one).
    _checkQ3 = GetInt(GCC::QUESTDONE3_GAME) != 0;
    _checkQ4 = GetInt(GCC::QUESTDONE4_GAME) != 0;
    _checkQ5 = GetInt(GCC::QUESTDONE5_GAME) != 0;
    if (HasKey(GCC::TIME_SUR)) {
        _timeSur = GetFloat(GCC::TIME_SUR);
    } else {
        eng::PlayerPrefs::SetFloat(GCC::TIME_SUR, 0.0f);
        _timeSur = MAX_TIME_MODE;
    }
    LoadInt(GCC::FIRSTSKILLRAPLACE_GAME, _Firstraplace);
    LoadInt(GCC::FIRSTSKILLTIME_GAME, _FirstsdTime);
    LoadInt(GCC::FIRSTSKILLROTA_GAME, _FirstsdRota);
    LoadInt(GCC::FIRSTSKILLBOMB_GAME, _FirstsdBomb);
    LoadInt(GCC::CHECKCOINSTB, _checkCoinsTimeAndBomd);
    _language = eng::PlayerPrefs::GetString(GCC::LANGUAGE, "");  // not written while missing
    // Runs before the pointer below is set, so an onChanged handler called from here cannot count
    // on reaching this profile through _globalVariables.
    AccessOptions::Load();
    // Published last, so whoever finds this object through the pointer sees every field above
    // already loaded.
    _globalVariables = this;
}

// The screen stays on while the game runs.
void GlobalVariables::Start() { eng::host::setSleepTimeout(eng::host::kNeverSleep); }

void GlobalVariables::OnDestroy() {
    // Awake overwrites the pointer without a check, so a newer profile may hold it by now; the
    // comparison keeps the older one's end from clearing it.
    if (_globalVariables == this) _globalVariables = nullptr;
}

// Builds on the two-argument form and then corrects only the field. With -3 stored and a least of
// 0, the field becomes 0 and the key stays -3, so the error is logged again at each load until the
// value is next written.
void GlobalVariables::LoadInt(const char* key, std::int32_t& field, std::int32_t least) {
    LoadInt(key, field);
    // A value play can never store (a negative score or level, from a damaged or edited
    // store) is read as the nearest one it can; the store keeps it until the next write.
    if (field < least) {
        eng::log::Error(std::string("profile: ") + key + " " + std::to_string(field) + " is out of range; read as " +
                        std::to_string(least));
        field = least;
    }
}

void GlobalVariables::LoadInt(const char* key, std::int32_t& field) {
    // A stored 0 and a missing key give the same field value, but only the missing key causes a
    // write. That write reaches the disk with the next flush, whichever method makes it.
    if (HasKey(key)) {
        field = GetInt(key);
    } else {
        eng::PlayerPrefs::SetInt(key, 0);
        field = 0;
    }
}

// The integer setters change their field first and pass the result here, so memory and store agree
// on return. Each call is a flush of its own: changing three counters flushes three times, and a
// kill in between keeps only the changes already made.
void GlobalVariables::Store(const char* key, std::int32_t value) {
    eng::PlayerPrefs::SetInt(key, value);
    eng::PlayerPrefs::Save();
}

// Chosen by the argument's type for the Time-mode seconds. The key is written as a float and has
// to be read with GetFloat, as Awake does.
void GlobalVariables::Store(const char* key, float value) {
    eng::PlayerPrefs::SetFloat(key, value);
    eng::PlayerPrefs::Save();
}

// --- running scores -------------------------------------------------------------------

void GlobalVariables::Add_Coin(std::int32_t value) {
    // Adds to the field, not to a fresh reading of the store, so Awake must have loaded the score
    // first; otherwise the write would replace the stored score with a sum not based on it.
    _Coin = plus(_Coin, value);
    Store(GCC::SCORE_GAME, _Coin);
}
void GlobalVariables::Add_CoinReset(std::int32_t value) {
    // Replaces the score despite the prefix: with 120 held, a call with 0 stores 0.
    _Coin = value;
    Store(GCC::SCORE_GAME, _Coin);
}
void GlobalVariables::Add_CoinTru(std::int32_t value) {
    // Has no floor at zero: taking 50 from 30 stores -20, which the next load would report and
    // read as 0.
    _Coin = minus(_Coin, value);
    Store(GCC::SCORE_GAME, _Coin);
}
void GlobalVariables::Add_Cointime(std::int32_t value) {
    // Each mode's score has its own field and key, so points in one mode leave an unfinished game
    // of another untouched.
    _CoinTime = plus(_CoinTime, value);
    Store(GCC::SCORE_GAME2, _CoinTime);
}
void GlobalVariables::Add_CoinResettime(std::int32_t value) {
    _CoinTime = value;
    Store(GCC::SCORE_GAME2, _CoinTime);
    // Logged after the assignment, so the line shows the new score, not the one that was dropped.
    eng::log::Info("Reset score survial mode: " + std::to_string(_CoinTime));
}
void GlobalVariables::Add_CoinBomb(std::int32_t value) {
    _CoinBomb = plus(_CoinBomb, value);
    Store(GCC::SCORE_GAME3, _CoinBomb);
}
void GlobalVariables::Add_CoinResetbomb(std::int32_t value) {
    // Replaces the value like the other two score resets; discarding a Blast game passes 0.
    _CoinBomb = value;
    Store(GCC::SCORE_GAME3, _CoinBomb);
}

// --- level and check point ------------------------------------------------------------

void GlobalVariables::Add_txtlevel(std::int32_t value) {
    // Relative, unlike the setter below: at level 7 a value of 1 stores 8. The first Level game
    // uses it to lift a new profile from 0 to 1.
    _txtlevel = plus(_txtlevel, value);
    Store(GCC::LEVEL_GAME, _txtlevel);
    eng::log::Info("Level: " + std::to_string(_txtlevel));
}
void GlobalVariables::SetCheckPointLevelBasic(std::int32_t value) {
    // Absolute, and the check point itself stays. With level 14 and check point 10, discarding a
    // Level game passes 10 and the level falls back to 10.
    _txtlevel = value;
    Store(GCC::LEVEL_GAME, _txtlevel);
}
void GlobalVariables::Add_Checkpoint(std::int32_t value) {
    // Replaces the check point, it does not add to it, and leaves the current level alone; the
    // first Level game passes 1.
    _levelCheckPoint = value;
    Store(GCC::CHECK_POINT, _levelCheckPoint);
}

// --- stars ------------------------------------------------------------------------------

void GlobalVariables::Add_Star(std::int32_t value) {
    _Star = plus(_Star, value);
    Store(GCC::SKILLSTAR_GAME, _Star);
}
void GlobalVariables::Add_truStar(std::int32_t value) {
    // The caller checks the balance first. Paying 5 out of 3 would store -2, and since stars are
    // loaded without a lower bound, the debt would survive a restart.
    _Star = minus(_Star, value);
    Store(GCC::SKILLSTAR_GAME, _Star);
}
// Goes through Add_Star, so these ten stars are capped, stored and flushed like any other gain.
void GlobalVariables::DemoSkill() { Add_Star(10); }

// --- skill charges ----------------------------------------------------------------------

void GlobalVariables::Add_plusRaplace(std::int32_t value) {
    // The plus and tru methods of a skill both expect a positive amount; a negative one would act
    // as its counterpart.
    _raplace = plus(_raplace, value);
    Store(GCC::SKILLRAPLACE_GAME, _raplace);
}
void GlobalVariables::Add_truRaplace(std::int32_t value) {
    _raplace = minus(_raplace, value);
    Store(GCC::SKILLRAPLACE_GAME, _raplace);
}
void GlobalVariables::Add_plusTime(std::int32_t value) {
    // Relative, so charges pile up: the start of a first Time game passes 1 and turns 2 charges
    // into 3.
    _sdTime = plus(_sdTime, value);
    Store(GCC::SKILLTIME_GAME, _sdTime);
}
void GlobalVariables::Add_truTime(std::int32_t value) {
    _sdTime = minus(_sdTime, value);
    Store(GCC::SKILLTIME_GAME, _sdTime);
}
void GlobalVariables::Add_plusROta(std::int32_t value) {
    _sdRota = plus(_sdRota, value);
    Store(GCC::SKILLROTA_GAME, _sdRota);
}
void GlobalVariables::Add_truRota(std::int32_t value) {
    // Using the only charge stores 0 and keeps the key, which is what stops Awake from granting
    // the starting charge again.
    _sdRota = minus(_sdRota, value);
    Store(GCC::SKILLROTA_GAME, _sdRota);
}
void GlobalVariables::Add_plusBomb(std::int32_t value) {
    _sdBomb = plus(_sdBomb, value);
    Store(GCC::SKILLBOM_GAME, _sdBomb);
}
void GlobalVariables::Add_truBomb(std::int32_t value) {
    _sdBomb = minus(_sdBomb, value);
    Store(GCC::SKILLBOM_GAME, _sdBomb);
}

// --- unlocks and first uses -------------------------------------------------------------

void GlobalVariables::Add_unlockSkill(std::int32_t value) {
    // Counts up instead of setting a flag: two calls with 1 leave 2, so a test for exactly 1 would
    // stop matching.
    _unlockSkill = plus(_unlockSkill, value);
    Store(GCC::UNLOCKSKILL_GAME, _unlockSkill);
}
void GlobalVariables::Add_unlockSkill1(std::int32_t value) {
    _unlockSkill1 = plus(_unlockSkill1, value);
    Store(GCC::UNLOCKSKILL_GAME1, _unlockSkill1);
}
void GlobalVariables::Add_unlockSkill2(std::int32_t value) {
    _unlockSkill2 = plus(_unlockSkill2, value);
    Store(GCC::UNLOCKSKILL_GAME2, _unlockSkill2);
}
void GlobalVariables::Add_Firstraplace(std::int32_t value) {
    // The first-use values add up in the same way; nothing here holds them at 1.
    _Firstraplace = plus(_Firstraplace, value);
    Store(GCC::FIRSTSKILLRAPLACE_GAME, _Firstraplace);
}
void GlobalVariables::Add_FirstsdTime(std::int32_t value) {
    _FirstsdTime = plus(_FirstsdTime, value);
    Store(GCC::FIRSTSKILLTIME_GAME, _FirstsdTime);
}
void GlobalVariables::Add_FirstsdRota(std::int32_t value) {
    _FirstsdRota = plus(_FirstsdRota, value);
    Store(GCC::FIRSTSKILLROTA_GAME, _FirstsdRota);
}
void GlobalVariables::Add_FirstsdBomb(std::int32_t value) {
    _FirstsdBomb = plus(_FirstsdBomb, value);
    Store(GCC::FIRSTSKILLBOMB_GAME, _FirstsdBomb);
}

// --- revive offers ----------------------------------------------------------------------

void GlobalVariables::Add_ViewWhatvideoRive(std::int32_t value) {
    // Replaces the value, so the same method both sets the mark and, with 0, clears it.
    _ViewWhatvideoRive = value;
    Store(GCC::WATCHVIDEOREVI_GAME, _ViewWhatvideoRive);
}
void GlobalVariables::Add_ViewWhatvideoRiveTime(std::int32_t value) {
    _ViewWhatvideoRiveTime = value;
    Store(GCC::WATCHVIDEOTIME_GAME, _ViewWhatvideoRiveTime);
}
void GlobalVariables::Add_ViewWhatvideoRiveBomd(std::int32_t value) {
    _ViewWhatvideoRiveBomb = value;
    Store(GCC::WATCHVIDEOBOMB_GAME, _ViewWhatvideoRiveBomb);
}

// --- quests -----------------------------------------------------------------------------

void GlobalVariables::Add__Q1(std::int32_t value) {
    // Only counts: no quest goal is known here, so noticing that one has been reached is up to the
    // caller.
    _Q1 = plus(_Q1, value);
    Store(GCC::QUEST1_GAME, _Q1);
}
void GlobalVariables::Add__Q2(std::int32_t value) {
    _Q2 = plus(_Q2, value);
    Store(GCC::QUEST2_GAME, _Q2);
}
void GlobalVariables::Add__Q3(std::int32_t value) {
    // Quests 3 to 5 also have a completion flag. Adding progress does not touch it; Add_checkQ
    // sets it separately.
    _Q3 = plus(_Q3, value);
    Store(GCC::QUEST3_GAME, _Q3);
}
void GlobalVariables::Add__Q4(std::int32_t value) {
    _Q4 = plus(_Q4, value);
    Store(GCC::QUEST4_GAME, _Q4);
}
void GlobalVariables::Add__Q5(std::int32_t value) {
    _Q5 = plus(_Q5, value);
    Store(GCC::QUEST5_GAME, _Q5);
}
void GlobalVariables::Add__Q6(std::int32_t value) {
    // The resets below go from quest 5 to quest 7, so this counter has none among them.
    _Q6 = plus(_Q6, value);
    Store(GCC::QUEST6_GAME, _Q6);
}
void GlobalVariables::Add__Q7(std::int32_t value) {
    _Q7 = plus(_Q7, value);
    Store(GCC::QUEST7_GAME, _Q7);
}
void GlobalVariables::Add__Q8(std::int32_t value) {
    _Q8 = plus(_Q8, value);
    Store(GCC::QUEST8_GAME, _Q8);
}
void GlobalVariables::Add_Q1Reset(std::int32_t value) {
    // Sets the counter outright, so a quest can restart from 0 or from any other value passed.
    _Q1 = value;
    Store(GCC::QUEST1_GAME, _Q1);
}
void GlobalVariables::Add_Q2Reset(std::int32_t value) {
    _Q2 = value;
    Store(GCC::QUEST2_GAME, _Q2);
}
void GlobalVariables::Add_Q3Reset(std::int32_t value) {
    // Leaves the completion flag as it is. Resetting the counter and clearing the flag are two
    // separate flushes, so a kill between them keeps only the one made first.
    _Q3 = value;
    Store(GCC::QUEST3_GAME, _Q3);
}
void GlobalVariables::Add_Q4Reset(std::int32_t value) {
    _Q4 = value;
    Store(GCC::QUEST4_GAME, _Q4);
}
void GlobalVariables::Add_Q5Reset(std::int32_t value) {
    _Q5 = value;
    Store(GCC::QUEST5_GAME, _Q5);
}
void GlobalVariables::Add_Q7Reset(std::int32_t value) {
    _Q7 = value;
    Store(GCC::QUEST7_GAME, _Q7);
}
void GlobalVariables::Add_Q8Reset(std::int32_t value) {
    _Q8 = value;
    Store(GCC::QUEST8_GAME, _Q8);
}
void GlobalVariables::Add_checkQ(int quest, bool on) {
    // Any quest other than 3, 4 or 5 yields null, and the call then ends without changing or
    // writing anything.
    bool* flag = quest == 3 ? &_checkQ3 : quest == 4 ? &_checkQ4 : quest == 5 ? &_checkQ5 : nullptr;
    if (!flag) return;
    *flag = on;
    // The last branch can stand for quest 5 because the return above has ruled out every other
    // number. Quest 4 with on true, for example, writes 1 under the key of quest 4.
    Store(quest == 3 ? GCC::QUESTDONE3_GAME : quest == 4 ? GCC::QUESTDONE4_GAME : GCC::QUESTDONE5_GAME, on ? 1 : 0);
}

// --- Time-mode seconds ------------------------------------------------------------------

// A Time-mode game holds at most its full time: the sum is capped before it is stored.
void GlobalVariables::Add_Timesur(float value) {
    // Ten seconds short of the full time, adding 30 stops at full and the other 20 are lost. Only
    // the upper end is held: a negative value lowers the time, even below zero.
    _timeSur = std::min(_timeSur + value, MAX_TIME_MODE);
    Store(GCC::TIME_SUR, _timeSur);
    eng::log::Info("time " + std::string(24, '+'));
}
void GlobalVariables::Add_TruTimesur(float value) {
    // Has no floor: 5 seconds less 8 stores -3, and Awake reads that back unchanged.
    _timeSur -= value;
    Store(GCC::TIME_SUR, _timeSur);
}
void GlobalVariables::Add_Timesur60(float value) {
    // Replaces the time left and does not add to it. With 20 seconds left, a value of 30 gives 30,
    // not 50, as long as the full time is no shorter.
    _timeSur = std::min(value, MAX_TIME_MODE);
    Store(GCC::TIME_SUR, _timeSur);
}

// --- mode choice and tutorial flags -----------------------------------------------------

void GlobalVariables::Add_CoinPlayTimeBlomb(std::int32_t value) {
    _checkCoinsTimeAndBomd = value;
    Store(GCC::CHECKCOINSTB, _checkCoinsTimeAndBomd);
}
void GlobalVariables::Add_tutlevel(std::int32_t value) {
    // While this is 0, each start of a Level game lays the prepared board; any other value makes
    // the saved game the start. The tutorial passes 1 only after painting, so a game left earlier
    // begins with the prepared board again.
    _CheckTutlevelMode = value;
    Store(GCC::TUT_LEVELMODE, _CheckTutlevelMode);
}
void GlobalVariables::Add_tutTimeMode(std::int32_t value) {
    _CheckTutTimeMode = value;
    Store(GCC::TUT_TIMEMODE, _CheckTutTimeMode);
}
void GlobalVariables::Add_tutBombMode(std::int32_t value) {
    // Each mode has its own flag, so finishing one mode's first board does not skip another's.
    _CheckTutBombMode = value;
    Store(GCC::TUT_BOMB, _CheckTutBombMode);
}

void GlobalVariables::Add_Language(const std::string& code) {
    // Stored as given, with no check that the code names a language the game has. The Store
    // overloads take only numbers, so the text is written and flushed here directly.
    _language = code;
    eng::PlayerPrefs::SetString(GCC::LANGUAGE, code);
    eng::PlayerPrefs::Save();
}
