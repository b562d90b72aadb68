// The play screen's interface controller: the end-of-game sequence (banner, revive offer,
// clearing of the board, game-over screen), the tall-screen layout, the mode icons and
// the pause and quit buttons. One per play screen. Depends on the play core (GamePlay,
// GameMode), the profile, the screen stack, the input gate and the audio service when
// they exist.
#pragma once
#include "engine/components.hpp"
#include "game/core/GameOverReason.hpp"

class GamePlayUI : public eng::Component {
public:
    static eng::Ref<GamePlayUI> _gameplayui;  // the play screen's interface controller

    eng::Ref<eng::Object> alertWindow;  // the end-of-game banner
    eng::Ref<eng::Text> txtAlertText;   // its text
    GameOverReason currentGameOverReson = GameOverReason::OUT_OF_MOVES;
    eng::Ref<eng::Object> _IconReplace;
    eng::Ref<eng::Object> _IconTime;
    eng::Ref<eng::Object> _levelgo;
    eng::Ref<eng::Object> _sldTime;
    eng::Ref<eng::Object> _sldLevelMode;
    eng::Ref<eng::Object> _poupRive;  // revive popup (carries PopupRive)
    eng::Ref<eng::Object> _BlockShapePanel;
    eng::Ref<eng::Object> _Bottom;
    eng::Ref<eng::Object> _pos;
    eng::Ref<eng::Object> _posBottom;
    eng::Ref<eng::Object> _posBottomSkill;
    // Effect templates other rules spawn (star flight, time flight).
    eng::Ref<eng::Object> _starFly;
    eng::Ref<eng::Object> _timeFly;
    bool _checkGameOverMode = false;

    // Screen height over width from which the tall layout is used.
    static constexpr float kTallRatio = 1.87f;

    // The Time-mode countdown (rules/Timer), when there is one.
    static void pauseCountdown();    // stops the countdown
    static void showEndTimeLabel();  // hides the running time, shows the end-of-game time
    static void stopWarningSound();  // the last-seconds warning

    void Start() override;
    void OnDestroy() override;

    void ShowRescue(GameOverReason reason);
    void SDShowGameOver(GameOverReason reason);
    void OnPauseButtonPressed();  // also what the back key does on the play screens
    void OnQuitButtonPressed();
    void ShowAlert();
    void CloseAlert();

private:
    eng::Routine ShowRescueScreen(GameOverReason reason);
    eng::Routine ShowGameover(GameOverReason reason);
};

class GamePlay;

// The play controller's end of a game: opens "GameOver" through the screen stack and
// asks for an interstitial 0.5 s later (a routine owned by the play controller).
namespace EndOfGame {
void OnGameOver(GamePlay& gp);
eng::Routine ShowInterstitialAd();
}  // namespace EndOfGame
