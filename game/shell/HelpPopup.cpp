// Closing the first-play help.
#include "game/shell/HelpPopup.hpp"

#include "engine/trace.hpp"
#include "game/core/mode/GameMode.hpp"
#include "game/core/GamePlay.hpp"
#include "game/shell/audio/AudioManager.hpp"
#include "game/shell/stack/StackManager.hpp"

void (*HelpPopup::onResumeCountdown)(bool) = nullptr;

void HelpPopup::OnCloseButtonPressed() {
    PlayClick();
    if (StackManager::instance) StackManager::instance->OnCloseButtonPressed();
    // The countdown resumes; in Time mode it is also shown, gets 60 seconds and the clock
    // cells thaw. The countdown does not exist yet: the hook carries it.
    if (onResumeCountdown) onResumeCountdown(GameController::gameMode == GameMode::TIMED);
}

void HelpPopup::Start() { eng::trace::Event("help", "show " + object().name()); }

void HelpPopup::OnDestroy() {
    eng::trace::Event("help", "close " + object().name());
    if (GamePlay::_gameplay) GamePlay::_gameplay->OnHelpPopupClosed();
}
