// Time mode's countdown. `Timer` ticks the profile's `_timeSur` down by 0.1 s every 0.1 s
// of game time, shows it on the fill bar and ends the game with TIME_OVER at zero; time
// comes back through AddSeconds, never above 60 s. `SaveTimeMode` is its display: the
// live seconds (smoothed every frame between ticks), the still seconds shown while
// paused and after time is up, and the warning below 15 s (an animation that speeds up
// as the seconds run out, and a looping warning sound).
// Limits: one of each per Time play screen; the remaining time lives in the profile, so
// an interrupted game resumes with it. Main thread only.
// Depends on the play controller, the profile and the audio service.
#pragma once
#include <string>

#include "engine/components.hpp"

class SaveTimeMode;

class Timer : public eng::Component {
public:
    static eng::Ref<Timer> _time;  // the live countdown, set on its first frame

    int MaxTimeCounter = 60;  // the most time that can be held, in seconds
    eng::Ref<SaveTimeMode> _savetimeMode;
    eng::Ref<eng::Image> imageProgress;  // the fill bar: time left over MaxTimeCounter
    bool _runTime = false;               // paused: the display's own countdown stands still

    static constexpr float kTick = 0.1f;  // seconds between ticks

    void Start() override;
    void OnDestroy() override;

    void ElapseTimer();
    void SetTimeSlider(float timeRemaining);
    void AddSeconds(float secondsToAdd);
    // The stored part of AddSeconds, for time given while no countdown is on screen (a
    // revive between the old play screen and the new one): held at most at `most`.
    static void AddStoredSeconds(float secondsToAdd, int most = 60);
    void PauseTimer();
    void ResumeTimer();

    bool ticking() const { return IsInvoking("ElapseTimer"); }
    // Hides the live seconds and shows the still ones, reading the profile's time.
    void ShowStillTime();

private:
    void startTicks();
    void scheduleNext();
    double nextTick_ = 0;  // game time of the next tick
};

class SaveTimeMode : public eng::Component {
public:
    SaveTimeMode() : eng::Component(true) {}

    static constexpr float WARNING_TIME = 15.0f;
    // The warning's sound: a beep of the synthesiser's "countdown", again every
    // kWarningLoop seconds of game time until it is stopped.
    static constexpr const char* kWarningSound = "countdown";
    static constexpr float kWarningLoop = 1.0f;

    float timer = 0;                                // the seconds shown
    eng::Ref<eng::Text> timerTextViewGold;          // live seconds
    eng::Ref<eng::Text> timerTextViewGoldGameover;  // still seconds (paused, time up)
    eng::Ref<eng::Animator> timerWarningAnimator;
    std::string hashWarningTime = "WarningTime", hashEmtyAnim = "EmtyAnim";
    bool isWarning = false;
    eng::Ref<Timer> owner;  // the countdown this display belongs to

    void Update() override;
    // Counting down it works every frame; stopped, its Update repeats what it did.
    double idleFor() const override;
    void SetTime(float t);
    void PlayAudio();
    void StopAudio();
    bool warningSoundOn() const { return IsInvoking("WarningLoop"); }

    // The seconds part of t, at least two digits: 59.4 shows "59", 7.8 shows "07"; a
    // full minute shows "60".
    static std::string Seconds(float t);

private:
    void playAnim(const std::string& state, float speed);
    void loopSound();
};
