// The game-over screen: score, best score, the new-record panel and the buttons that
// leave the game (Home, Replay) or open popups (Rate, Settings, Ranks, Share). Stores the
// best scores. Depends on the profile, the screen stack, the audio service and UIMain
// when they exist.
#pragma once
#include <vector>

#include "engine/components.hpp"

class GameOver : public eng::Component {
public:
    eng::Ref<eng::Text> txtScore;
    eng::Ref<eng::Text> txtBestScore;
    eng::Ref<eng::Text> txtBestScore2;
    eng::Ref<eng::Object> _newRecord;
    eng::Ref<eng::Object> _MainContent;
    eng::Ref<eng::Animator> _anim;
    std::vector<eng::Ref<eng::Object>> _gameplay;

    void Start() override;
    void OnEnable() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

    void SetLevelScore(int score);
    void CloseNewRecord();
    void OnHomeButtonPressed();  // also what the back key does on "GameOver"
    void OnReplayButtonPressed();
    void ResetSaveBlock();
    void Rate();
    void ShowPoupSeting();
    void ShowPoupRanks();
    void ClosepoupGameOver();
    void Share();

    // The leaderboard upload of a new Time or Blast best (the leaderboard client).
    // Receives the preference key and the score.
    static void (*postNewBest)(const char* key, int score);
    // The selection screen's popups, opened from the game-over screen.
    static void (*showRate)();
    static void (*showSettings)();  // marked as opened from the game-over screen
    static void (*showRanks)();

private:
    void discardOnLeave();
    void destroyGameplay();
    bool counted_ = false;  // the game has been counted in the statistics
};
