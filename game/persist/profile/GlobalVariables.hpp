// The player profile: every counter and flag that outlives a screen (running scores,
// level and check point, stars, skill charges and flags, tutorial and revive flags, quest
// counters), mirrored in the preference store. Other code reads the fields through
// `_globalVariables` and changes them only through the Add_ operations, each of which
// stores the new value and flushes at once. Lives on an object of the main scene; loads
// when that object is created. Main thread only.
// Depends on: engine/scene (Component), engine/prefs, engine/host, engine/log.
#pragma once
#include <cstdint>
#include <string>

#include "engine/scene.hpp"

class GlobalVariables : public eng::Component {
public:
    // The full time of a Time-mode game, in seconds.
    static constexpr float MAX_TIME_MODE = 60.0f;

    // The one live profile, published once it has loaded.
    static eng::Ref<GlobalVariables> _globalVariables;

    std::int32_t _Coin = 0;
    std::int32_t _CoinTime = 0;
    std::int32_t _CoinBomb = 0;
    std::int32_t _txtlevel = 0;
    std::int32_t _levelCheckPoint = 0;
    std::int32_t _Star = 0;
    float _timeSur = 0;
    std::int32_t _raplace = 0;
    std::int32_t _sdTime = 0;
    std::int32_t _sdRota = 0;
    std::int32_t _sdBomb = 0;
    std::int32_t _Firstraplace = 0;
    std::int32_t _FirstsdTime = 0;
    std::int32_t _FirstsdRota = 0;
    std::int32_t _FirstsdBomb = 0;
    std::int32_t _checkCoinsTimeAndBomd = 0;
    std::string _language;  // the chosen language's code; empty until the player chooses
    std::int32_t _CheckTutlevelMode = 0;
    std::int32_t _CheckTutTimeMode = 0;
    std::int32_t _CheckTutBombMode = 0;
    std::int32_t _unlockSkill = 0;
    std::int32_t _unlockSkill1 = 0;
    std::int32_t _unlockSkill2 = 0;
    std::int32_t _ViewWhatvideoRive = 0;
    std::int32_t _ViewWhatvideoRiveTime = 0;
    std::int32_t _ViewWhatvideoRiveBomb = 0;
    std::int32_t _Q1 = 0;
    std::int32_t _Q2 = 0;
    std::int32_t _Q3 = 0;
    std::int32_t _Q4 = 0;
    std::int32_t _Q5 = 0;
    std::int32_t _Q6 = 0;
    std::int32_t _Q7 = 0;
    std::int32_t _Q8 = 0;
    // Quests 3 to 5 completed: their counters go back to 0 when the reward ends. Stored
    // under "_checkQ3" to "_checkQ5" (Add_checkQ) so that a restart keeps them.
    bool _checkQ3 = false;
    bool _checkQ4 = false;
    bool _checkQ5 = false;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void Add_Coin(std::int32_t value);
    void Add_CoinReset(std::int32_t value);
    void Add_CoinTru(std::int32_t value);
    void Add_Cointime(std::int32_t value);
    void Add_CoinResettime(std::int32_t value);
    void Add_CoinBomb(std::int32_t value);
    void Add_CoinResetbomb(std::int32_t value);
    void Add_txtlevel(std::int32_t value);
    void SetCheckPointLevelBasic(std::int32_t value);
    void Add_Checkpoint(std::int32_t value);
    void Add_Star(std::int32_t value);
    void Add_truStar(std::int32_t value);
    void DemoSkill();
    void Add_plusRaplace(std::int32_t value);
    void Add_truRaplace(std::int32_t value);
    void Add_plusTime(std::int32_t value);
    void Add_truTime(std::int32_t value);
    void Add_plusROta(std::int32_t value);
    void Add_truRota(std::int32_t value);
    void Add_plusBomb(std::int32_t value);
    void Add_truBomb(std::int32_t value);
    void Add_unlockSkill(std::int32_t value);
    void Add_unlockSkill1(std::int32_t value);
    void Add_unlockSkill2(std::int32_t value);
    void Add_Firstraplace(std::int32_t value);
    void Add_FirstsdTime(std::int32_t value);
    void Add_FirstsdRota(std::int32_t value);
    void Add_FirstsdBomb(std::int32_t value);
    void Add_ViewWhatvideoRive(std::int32_t value);
    void Add_ViewWhatvideoRiveTime(std::int32_t value);
    void Add_ViewWhatvideoRiveBomd(std::int32_t value);
    void Add__Q1(std::int32_t value);
    void Add__Q2(std::int32_t value);
    void Add__Q3(std::int32_t value);
    void Add__Q4(std::int32_t value);
    void Add__Q5(std::int32_t value);
    void Add__Q6(std::int32_t value);
    void Add__Q7(std::int32_t value);
    void Add__Q8(std::int32_t value);
    void Add_Q1Reset(std::int32_t value);
    void Add_Q2Reset(std::int32_t value);
    void Add_Q3Reset(std::int32_t value);
    void Add_Q4Reset(std::int32_t value);
    void Add_Q5Reset(std::int32_t value);
    void Add_Q7Reset(std::int32_t value);
    void Add_Q8Reset(std::int32_t value);
    // Sets `_checkQ3`, `_checkQ4` or `_checkQ5` (quest 3 to 5) and stores it; other quests
    // are ignored.
    void Add_checkQ(int quest, bool on);
    void Add_Timesur(float value);
    void Add_TruTimesur(float value);
    void Add_Timesur60(float value);
    void Add_CoinPlayTimeBlomb(std::int32_t value);
    void Add_tutlevel(std::int32_t value);
    void Add_tutTimeMode(std::int32_t value);
    void Add_tutBombMode(std::int32_t value);
    void Add_Language(const std::string& code);

private:
    void LoadInt(const char* key, std::int32_t& field);
    void LoadInt(const char* key, std::int32_t& field, std::int32_t least);  // below `least`: read as `least`
    void Store(const char* key, std::int32_t value);
    void Store(const char* key, float value);
};
