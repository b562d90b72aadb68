// The score of the game in progress: kept in the profile per mode, shown with a short
// count-up and a floating "+N" at the finger.
#pragma once
#include <string>

#include "engine/components.hpp"

class ScoreManager : public eng::Component {
public:
    static eng::Ref<ScoreManager> _scoremanager;

    eng::Ref<eng::Text> txtScore;
    eng::Ref<eng::Text> highScore;
    eng::Ref<eng::Text> txtlevel;
    eng::Ref<eng::Text> _txtdkLevlv;
    eng::Ref<eng::Object> scoreAnimator;
    eng::Ref<eng::Text> txtAnimatedText;
    int Score = 0;
    int Scoreanim = 0;

    void Start() override;
    void OnDestroy() override;
    void SetTextInGame();
    void settxtlv();
    void AddScore(int scoreToAdd, bool doAnimate);
    eng::Routine SetScore(int lastScore, int currentScore);
    int GetScore() const { return Score; }

    // "{0:#,#.}": thousands grouped, no fraction, 0 as empty text.
    static std::string FormatScore(int value);
};
