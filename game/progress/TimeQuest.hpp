// The quest timekeeper: the three-hour rewards of quests 1 to 5, kept against the clock
// of the online time service. Starting a reward stores the server time under the quest's
// key ("TIMEQ1", "TIMEQ2", "TIMEQ33", "TIMEQ4", "TIMEQ5"); whenever the timekeeper is
// shown and whenever the app comes back to the foreground the remaining times are worked
// out again from the server's clock, so a reward lasts three hours across restarts. Every
// frame the running timers count down and their labels on the quest screen show them.
// All the sums are in epoch seconds (UTC), so a change of the local clock moves nothing.
// A server time before 2020, or far ahead of the last one seen, is refused; a remaining
// time is never more than the three hours. A failed fetch changes nothing.
// Limits: one live instance (the main scene's controller object); main thread only.
// Depends on: engine/scene, the profile; the time service is reached through the hook.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/components.hpp"

class TimeQuest : public eng::Component {
public:
    static eng::Ref<TimeQuest> _instance;

    float timer1 = 0, timer2 = 0, timer3 = 0, timer4 = 0, timer5 = 0;
    static constexpr const char* TIME_PAUSE1 = "TIMEQ1";
    static constexpr const char* TIME_PAUSE2 = "TIMEQ2";
    static constexpr const char* TIME_PAUSE3 = "TIMEQ33";
    static constexpr const char* TIME_PAUSE4 = "TIMEQ4";
    static constexpr const char* TIME_PAUSE5 = "TIMEQ5";
    static constexpr float TIME = 10800;
    // The timer label of each video quest, indexed by the quest's number (1 to 5).
    std::array<eng::Ref<eng::Text>, 6> _txttimeQuest;

    // A video quest's reward ran out and its counter went back to 0 (the quest screen
    // shows the counter again).
    static void (*onQuestEnded)(int quest);
    // The time service: calls `done` with 200 and the server's epoch seconds, or with
    // another code (and 0) when the time could not be fetched. Set where the game is wired.
    static void (*getTimeOnline)(eng::Component* owner, std::function<void(int code, std::int64_t epoch)> done);

    TimeQuest() : eng::Component(true) {}

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    // Until a running timer's label shows its next second or the timer reaches its floor
    // (infinity when nothing runs and nothing is to be reset), so an idle window can sleep.
    double idleFor() const override;

    void ResetTimer();
    void ResetTimer2();
    void ResetTimer3();
    void ResetTimer4();
    void ResetTimer5();
    void onResetTime(const std::string& keyPref, int indexTime);
    void LoadTime();
    void LoadTime2();
    void LoadTime3();
    void LoadTime4();
    void LoadTime5();
    void onLoadTime(const std::string& keyPref, int indexTime);
    void LoadAll();  // LoadTime to LoadTime5, in order

    // Timer i (1..5); 0 outside that range.
    float timer(int i) const;
    float& timerRef(int i);
    static const char* Key(int i);  // TIME_PAUSE1..5 for i = 1..5
    eng::Text* label(int i) const;
    // "HH:MM:S": hours and minutes of at least two digits, seconds without a leading zero,
    // the time rounded to a whole second first (59.7 s shows as 00:01:0).
    static std::string Format(float seconds);
    // A reward's start as stored (its epoch seconds' low 32 bits, the store's whole
    // numbers being 32-bit) put back beside the server's `now`: the time nearest to now
    // with those bits, so starts after January 2038 read back whole.
    static std::int64_t StoredStart(std::int32_t stored, std::int64_t now);

private:
    // Whether timer i has been set from the server's clock in this run (a start or a
    // load that came back): only then does an ended timer of quest 3 to 5 reset its counter.
    bool known_[6] = {};
    std::int64_t lastSeen_ = 0;  // the last server time accepted, epoch seconds
    double lastSeenAt_ = 0;      // the unscaled game time when it came
    bool shownDone_[9] = {};     // quests 6 to 8 completed, as last traced
    bool accept(std::int64_t epoch, int indexTime);
    void countDown(int i, float dt);
    void watchPlayQuests();
};
