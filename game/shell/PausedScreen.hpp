// The pause screen: Close returns to play, Home keeps the game and goes to the main
// screen, Reset starts the mode again with score 0. Saved games do not exist yet: the
// save is a hook. Depends on the stack, the profile, GameController, the
// audio and the popup animation.
#pragma once
#include <vector>

#include "engine/components.hpp"
#include "game/core/mode/GameMode.hpp"

class PausedScreen : public eng::Component {
public:
    static eng::Ref<PausedScreen> instance;  // the screen in front, if any
    bool hasGameExit = false;
    eng::Ref<eng::Animator> _animPopupPause;
    std::vector<eng::Ref<eng::Object>> _gameplay;

    void OnEnable() override;
    void OnDestroy() override;
    void OnHomeButtonPressed();
    void OnResetButtonPressed();
    void OnHomeResetSaveBlock();
    void OnCloseButtonPressed();
    void ClosepoupPause();
    // The Close button and the back key: ClosepoupPause, then the screen leaves the stack
    // at once and is destroyed at the end of its closing animation.
    void Close();

    // Resumes the Time-mode countdown (clears its _runTime flag).
    static void onCountdownResume();

private:
    bool leaving_ = false;  // Close, Home or Reset has run: the buttons do nothing more
    void leave();
};
