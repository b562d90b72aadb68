// Time mode's countdown and its display.
#include "game/rules/Timer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/trace.hpp"

#include "game/core/GamePlay.hpp"
#include "game/core/mode/GameMode.hpp"
#include "game/persist/profile/GlobalVariables.hpp"
#include "game/rules/PlayRules.hpp"
#include "game/shell/audio/AudioManager.hpp"
#include "game/shell/audio/Sfx.hpp"

eng::Ref<Timer> Timer::_time;

namespace {
// The display counts down by frame times, which do not add up to whole tenths exactly:
// its comparisons with whole seconds allow for that much.
constexpr float kSlack = 1e-3f;

GlobalVariables* profile() { return GlobalVariables::_globalVariables; }
bool timeMode() { return GameController::gameMode == GameMode::TIMED; }
void show(eng::Text* t, bool on) {
    if (t) t->object().SetActive(on);
}
}  // namespace

// ------------------------------------------------------------ Timer -----------------

void Timer::Start() {
    _time = this;
    if (GlobalVariables* gv = profile(); gv && gv->_timeSur <= 0) AddSeconds(60);
    startTicks();
    if (_savetimeMode) show(_savetimeMode->timerTextViewGoldGameover, false);
    if (GlobalVariables* gv = profile()) {
        if (_savetimeMode) _savetimeMode->timer = gv->_timeSur;
        SetTimeSlider(gv->_timeSur);
    }
}

void Timer::OnDestroy() {
    if (_time == this) _time = nullptr;
}

void Timer::startTicks() {
    nextTick_ = scene().time() + kTick;
    scheduleNext();
}

// Each tick is due a whole tick after the one before, so the ticks keep their pace
// whatever the frame times.
void Timer::scheduleNext() {
    Invoke("ElapseTimer", static_cast<float>(nextTick_ - scene().time()), [this] {
        nextTick_ += kTick;
        scheduleNext();
        ElapseTimer();
    });
}

void Timer::ElapseTimer() {
    GlobalVariables* gv = profile();
    if (!gv) return;
    // In memory only; the store has the time as it was last added or reset. Kept on
    // thousandths, so that sixty seconds are six hundred ticks exactly.
    gv->_timeSur = std::round((gv->_timeSur - kTick) * 1000.f) / 1000.f;
    if (_savetimeMode) _savetimeMode->timer = gv->_timeSur;
    SetTimeSlider(gv->_timeSur);
}

void Timer::SetTimeSlider(float timeRemaining) {
    if (!timeMode()) return;
    if (timeRemaining > 0) {
        if (imageProgress) imageProgress->setFillAmount(timeRemaining / static_cast<float>(MaxTimeCounter));
        return;
    }
    if (imageProgress) imageProgress->setFillAmount(0);
    GamePlay* gp = GamePlay::_gameplay;
    if (!gp || gp->_endgame) return;
    eng::trace::Event("end", "TIME_OVER");
    // The rescue offer marks the game as ended and pauses this countdown.
    if (GamePlay::onShowRescue) GamePlay::onShowRescue(*gp, GameOverReason::TIME_OVER);
    ShowStillTime();
}

void Timer::ShowStillTime() {
    if (!_savetimeMode) return;
    show(_savetimeMode->timerTextViewGold, false);
    if (eng::Text* still = _savetimeMode->timerTextViewGoldGameover) {
        still->setText(SaveTimeMode::Seconds(profile() ? profile()->_timeSur : 0));
        still->object().SetActive(true);
    }
}

void Timer::AddStoredSeconds(float secondsToAdd, int most) {
    GlobalVariables* gv = profile();
    if (!gv) return;
    eng::trace::Event("time", "+" + std::to_string(static_cast<int>(std::lround(secondsToAdd))));
    gv->Add_Timesur(secondsToAdd);  // stored at most at the full time
    const float held = std::clamp(gv->_timeSur, 0.f, static_cast<float>(most));
    if (held != gv->_timeSur) gv->Add_Timesur60(held);
}

void Timer::AddSeconds(float secondsToAdd) {
    GlobalVariables* gv = profile();
    if (!gv) return;
    AddStoredSeconds(secondsToAdd, MaxTimeCounter);
    if (_savetimeMode) {
        _savetimeMode->SetTime(gv->_timeSur);
        _savetimeMode->isWarning = false;
        _savetimeMode->StopAudio();
    }
    SetTimeSlider(gv->_timeSur);
}

void Timer::PauseTimer() {
    if (ticking()) {
        CancelInvoke("ElapseTimer");
        _runTime = true;
        ShowStillTime();
        if (_savetimeMode && _savetimeMode->timer < SaveTimeMode::WARNING_TIME) _savetimeMode->StopAudio();
    }
    // The clocks on the board stand still with the countdown.
    if (GamePlay* gp = GamePlay::_gameplay) rules::SetClocksFrozen(*gp, true);
}

void Timer::ResumeTimer() {
    if (!ticking()) {
        startTicks();
        if (_savetimeMode) {
            show(_savetimeMode->timerTextViewGoldGameover, false);
            show(_savetimeMode->timerTextViewGold, true);
            _savetimeMode->isWarning = false;
            if (_savetimeMode->timer < SaveTimeMode::WARNING_TIME) _savetimeMode->PlayAudio();
        }
    }
    if (GamePlay* gp = GamePlay::_gameplay) rules::SetClocksFrozen(*gp, false);
}

// ------------------------------------------------------------ SaveTimeMode ----------

std::string SaveTimeMode::Seconds(float t) {
    int s = static_cast<int>(std::floor(std::clamp(t, 0.f, 60.f) + kSlack));
    char b[16];
    std::snprintf(b, sizeof b, "%02d", std::min(s, 60));
    return b;
}

void SaveTimeMode::playAnim(const std::string& state, float speed) {
    if (!timerWarningAnimator) return;
    if (timerWarningAnimator->state() != state) timerWarningAnimator->Play(state);
    timerWarningAnimator->speed = speed;
}

void SaveTimeMode::SetTime(float t) {
    timer = t;
    if (t >= WARNING_TIME) {
        StopAudio();
        playAnim(hashEmtyAnim, 1);
    }
    if (owner) owner->_runTime = false;
}

void SaveTimeMode::Update() {
    if (!timeMode()) return;
    const bool paused = owner && owner->_runTime;
    if (timer > 1 + kSlack && !paused) {
        timer -= scene().deltaTime();
        if (timerTextViewGold) timerTextViewGold->setText(Seconds(timer));
        if (timer < WARNING_TIME - kSlack) {
            if (!isWarning) {
                isWarning = true;
                playAnim(hashWarningTime, 1);
                PlayAudio();
            } else {
                playAnim(hashWarningTime, timer > 1 ? WARNING_TIME / timer : WARNING_TIME);
            }
        }
    } else {
        if (timerTextViewGold) timerTextViewGold->setText("0");
        StopAudio();
        playAnim(hashEmtyAnim, 1);
    }
}

double SaveTimeMode::idleFor() const {
    const bool paused = owner && owner->_runTime;
    if (timeMode() && timer > 1 + kSlack && !paused) return 0;
    return std::numeric_limits<double>::infinity();
}

// The warning sound sounds only while sound is on and the audio service has its clips.
void SaveTimeMode::PlayAudio() {
    AudioManager* am = AudioManager::instance;
    if (!am || !am->isSoundEnabled || am->clickSound.empty() || warningSoundOn()) return;
    eng::trace::Event("loop", std::string(kWarningSound) + " on");
    loopSound();
}

void SaveTimeMode::loopSound() {
    Sfx::Play(kWarningSound);
    Invoke("WarningLoop", kWarningLoop, [this] { loopSound(); });
}

// Stopping always stops: a loop left running while sound was off would sound again once
// it is back on, with no warning on screen.
void SaveTimeMode::StopAudio() {
    if (warningSoundOn()) eng::trace::Event("loop", std::string(kWarningSound) + " off");
    CancelInvoke("WarningLoop");
}
