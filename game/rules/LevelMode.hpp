// Level mode: the level controller of the play screen (the intro with the level popup
// and the check point, the pass of a level at its target, the level-complete popup, the
// rebuild of the play screen for the next level and the interstitial after every fifth
// level), the level popup's texts, and the score bar that fills toward the target.
// One of each per play screen; a level lives as long as its play screen.
// Depends on the profile, the play controller, the score, the stack, audio and ads; the
// end-of-game banner, the saved board and the leaderboard are reached through hooks.
#pragma once
#include <vector>

#include "engine/components.hpp"

class LevelMode : public eng::Component {
public:
    static eng::Ref<LevelMode> _lv;

    std::vector<int> _levelMode;             // entry L: the score target of level L
    std::vector<int> _checkPoint;            // the levels that are check points
    eng::Ref<eng::Object> _levelUpgo;        // the level popup at the start of a level
    eng::Ref<eng::Object> _nomove;           // shown for the length of the level intro
    eng::Ref<eng::Object> _levelComplate;    // the level-complete popup
    eng::Ref<eng::Object> _levelCheckPoint;  // the check-point popup
    bool _checkPasslevel = false;
    std::vector<eng::Ref<eng::Object>> _gameplay;

    // The seconds of the intro, of the wait before the next level and of the late
    // level-complete popup (after a clear of two or more lines).
    static constexpr float kIntroSeconds = 1.5f;
    static constexpr float kNextLevelSeconds = 3.f;
    static constexpr float kLateCompleteSeconds = 1.5f;

    void Start() override;
    void OnDestroy() override;

    int target(int level) const;
    void setLevelMode();
    eng::Routine NextlevelClassic();
    eng::Routine ShowComplete(float value);
    eng::Routine SetlevelupFirstGame();
    void DelayLevelmode();
    void setLevelupDelY();
    void DelayText();
    void setLevelupDe2();
    static void ShowInterstitial(int CurrentLevel);

    // What the pass reaches above the rules; each is skipped while unset.
    static void (*hideAlertWindow)();                      // the end-of-game banner of the play screen
    static void (*resetNextLevel)();                       // drops the saved Level-mode board, score 0
    static void (*postLevelResult)(int level, int score);  // the result to the leaderboard
};

// The level popup's texts: "Level L" and "Target : T".
class Levelup : public eng::Component {
public:
    eng::Ref<eng::Text> _txtlevelup;
    eng::Ref<eng::Text> _txtlevelupTarget;
    int _a = 0;
    void OnEnable() override;
    void SetTextlevelUp();
};

// The Level-mode score bar: fills toward the target of the current level.
class SLDScoreClassic : public eng::Component {
public:
    static eng::Ref<SLDScoreClassic> _SLDScoreClassic;

    int MaxScoreCounter = 0;
    float ScoreRemaining = 0;
    eng::Ref<eng::Slider> sldScoreBar;
    eng::Ref<eng::ParticleEffect> parSpark;

    void Start() override;
    void OnDestroy() override;
    void AddSeconds(int secondsToAdd);
    void SetTimeSlider(float value);
    void SetScoreBarValue(float value);
};
