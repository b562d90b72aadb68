// Closing the first-play help.
#include "game/shell/HelpPopup.hpp"

#include "engine/trace.hpp"
#include "game/core/GamePlay.hpp"
#include "game/core/mode/GameMode.hpp"
#include "game/rules/Timer.hpp"
#include "game/shell/audio/AudioManager.hpp"
#include "game/shell/stack/StackManager.hpp"

void HelpPopup::onResumeCountdown(bool timeMode) {
    Timer* t = Timer::_time;
    if (!timeMode || !t) return;
    if (GamePlay* gp = GamePlay::_gameplay; gp && gp->timeSlider) gp->timeSlider->SetActive(true);
    t->AddSeconds(60);
    t->ResumeTimer();
}

void HelpPopup::OnCloseButtonPressed() {
    PlayClick();
    if (StackManager::instance) StackManager::instance->OnCloseButtonPressed();
    // The countdown resumes; in Time mode it is also shown, gets 60 seconds and the clock
    // cells thaw.
    onResumeCountdown(GameController::gameMode == GameMode::TIMED);
}

void HelpPopup::Start() { eng::trace::Event("help", "show " + object().name()); }

void HelpPopup::OnDestroy() {
    eng::trace::Event("help", "close " + object().name());
    if (GamePlay::_gameplay) GamePlay::_gameplay->OnHelpPopupClosed();
}
