// The quest timekeeper.
#include "game/progress/TimeQuest.hpp"

#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/prefs.hpp"
#include "engine/trace.hpp"
#include "game/persist/profile/GlobalVariables.hpp"
#include "game/progress/QuestGoals.hpp"

eng::Ref<TimeQuest> TimeQuest::_instance;
void (*TimeQuest::getTimeOnline)(eng::Component*, std::function<void(int, std::int64_t)>) = nullptr;
void (*TimeQuest::onQuestEnded)(int) = nullptr;

namespace {
// 2020-01-01 00:00:00 UTC: a server time before it is not a time of this game.
constexpr std::int64_t kEarliest = 1577836800;
// How far a server time may run ahead of the last one seen, beyond the time gone by since.
constexpr double kAheadSlack = 86400;

void traceQuest(int quest, const std::string& what) { eng::trace::Event("quest", std::to_string(quest) + " " + what); }

GlobalVariables* profile() { return GlobalVariables::_globalVariables; }

bool questFlag(int i) {
    GlobalVariables* gv = profile();
    if (!gv) return false;
    return i == 3 ? gv->_checkQ3 : i == 4 ? gv->_checkQ4 : i == 5 ? gv->_checkQ5 : false;
}

}  // namespace

void TimeQuest::Awake() { _instance = this; }

// Timers whose key is not stored stay at 0.
void TimeQuest::Start() {
    _instance = this;
    for (int i = 1; i <= 5; ++i)
        if (!eng::PlayerPrefs::HasKey(Key(i))) timerRef(i) = 0;
    for (int k = 6; k <= 8; ++k) shownDone_[k] = quests::PlayQuestReached(k);
}

void TimeQuest::OnEnable() { LoadAll(); }

void TimeQuest::OnApplicationPause(bool paused) {
    if (!paused) LoadAll();
}

const char* TimeQuest::Key(int i) {
    static const char* const keys[] = {"", TIME_PAUSE1, TIME_PAUSE2, TIME_PAUSE3, TIME_PAUSE4, TIME_PAUSE5};
    return i >= 1 && i <= 5 ? keys[i] : "";
}

float TimeQuest::timer(int i) const { return const_cast<TimeQuest*>(this)->timerRef(i); }

float& TimeQuest::timerRef(int i) {
    static float none = 0;
    switch (i) {
        case 1: return timer1;
        case 2: return timer2;
        case 3: return timer3;
        case 4: return timer4;
        case 5: return timer5;
        default: none = 0; return none;
    }
}

eng::Text* TimeQuest::label(int i) const {
    return i >= 1 && i <= 5 ? _txttimeQuest[static_cast<size_t>(i)].get() : nullptr;
}

void TimeQuest::ResetTimer() { onResetTime(TIME_PAUSE1, 1); }
void TimeQuest::ResetTimer2() { onResetTime(TIME_PAUSE2, 2); }
void TimeQuest::ResetTimer3() { onResetTime(TIME_PAUSE3, 3); }
void TimeQuest::ResetTimer4() { onResetTime(TIME_PAUSE4, 4); }
void TimeQuest::ResetTimer5() { onResetTime(TIME_PAUSE5, 5); }

void TimeQuest::LoadTime() { onLoadTime(TIME_PAUSE1, 1); }
void TimeQuest::LoadTime2() { onLoadTime(TIME_PAUSE2, 2); }
void TimeQuest::LoadTime3() { onLoadTime(TIME_PAUSE3, 3); }
void TimeQuest::LoadTime4() { onLoadTime(TIME_PAUSE4, 4); }
void TimeQuest::LoadTime5() { onLoadTime(TIME_PAUSE5, 5); }

void TimeQuest::LoadAll() {
    LoadTime();
    LoadTime2();
    LoadTime3();
    LoadTime4();
    LoadTime5();
}

std::int64_t TimeQuest::StoredStart(std::int32_t stored, std::int64_t now) {
    // The time nearest to `now` whose low 32 bits are the stored ones (within 68 years).
    const auto back = static_cast<std::int32_t>(static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(stored));
    return now - back;
}

// A server time is taken when it is after 2020 and not far ahead of the last one taken
// (by more than the game time gone by since, plus a day).
bool TimeQuest::accept(std::int64_t epoch, int indexTime) {
    const double now = scene().unscaledTime();
    bool ok = epoch >= kEarliest;
    if (ok && lastSeen_ > 0) ok = static_cast<double>(epoch - lastSeen_) <= (now - lastSeenAt_) + kAheadSlack;
    if (!ok) {
        traceQuest(indexTime, "refused " + std::to_string(epoch));
        return false;
    }
    lastSeen_ = epoch;
    lastSeenAt_ = now;
    return true;
}

// The reward starts at the server's now; without an answer nothing changes (the quest
// shows as open again and keeps its counter).
void TimeQuest::onResetTime(const std::string& keyPref, int indexTime) {
    if (indexTime < 1 || indexTime > 5) return;
    if (!getTimeOnline) {
        traceQuest(indexTime, "failed");
        return;
    }
    getTimeOnline(this, [this, keyPref, indexTime](int code, std::int64_t epoch) {
        if (code != 200) {
            traceQuest(indexTime, "failed");
            return;
        }
        if (!accept(epoch, indexTime)) return;
        // The store keeps 32-bit whole numbers: the start's low 32 bits, which onLoadTime
        // puts back beside the server's now (the same number up to January 2038).
        eng::PlayerPrefs::SetInt(keyPref, static_cast<std::int32_t>(static_cast<std::uint32_t>(epoch)));
        eng::PlayerPrefs::Save();
        timerRef(indexTime) = TIME;
        known_[indexTime] = true;
        if (indexTime >= 3)
            if (GlobalVariables* gv = profile(); gv && !questFlag(indexTime)) gv->Add_checkQ(indexTime, true);
        traceQuest(indexTime, "start " + std::to_string(epoch));
    });
}

// The remaining time of a stored reward, from the server's now: (start + 3 hours) - now,
// in epoch seconds; at most the three hours, below 0 once it is over.
void TimeQuest::onLoadTime(const std::string& keyPref, int indexTime) {
    if (indexTime < 1 || indexTime > 5 || !eng::PlayerPrefs::HasKey(keyPref) || !getTimeOnline) return;
    getTimeOnline(this, [this, keyPref, indexTime](int code, std::int64_t epoch) {
        if (code != 200 || !eng::PlayerPrefs::HasKey(keyPref)) return;
        if (!accept(epoch, indexTime)) return;
        const std::int64_t start = StoredStart(eng::PlayerPrefs::GetInt(keyPref), epoch);
        double left = static_cast<double>(start + static_cast<std::int64_t>(TIME) - epoch);
        if (left > TIME) left = TIME;
        timerRef(indexTime) = static_cast<float>(left);
        known_[indexTime] = true;
        traceQuest(indexTime, "load " + std::to_string(static_cast<long long>(std::floor(left))));
    });
}

std::string TimeQuest::Format(float seconds) {
    long long t = std::llround(std::max(0.0, static_cast<double>(seconds)));
    char b[40];
    std::snprintf(b, sizeof b, "%02lld:%02lld:%lld", t / 3600, t % 3600 / 60, t % 60);
    return b;
}

void TimeQuest::Update() {
    const float dt = scene().deltaTime();
    for (int i = 1; i <= 5; ++i) countDown(i, dt);
    watchPlayQuests();
}

// Timers 1 and 2 run while above 0, timers 3 to 5 while above 1. An ended timer of quest
// 1 or 2 holds its counter at 0; one of quest 3 to 5 puts its counter back to 0 once,
// when the quest was completed and the timer came from the server's clock.
void TimeQuest::countDown(int i, float dt) {
    float& t = timerRef(i);
    const float floor = i <= 2 ? 0.f : 1.f;
    if (t > floor) {
        t -= dt;
        if (eng::Text* l = label(i)) l->setText(Format(t));
        if (t <= floor && i <= 2) traceQuest(i, "end");
        return;
    }
    t = 0;
    GlobalVariables* gv = profile();
    if (!gv) return;
    if (i == 1 && gv->_Q1 != 0) gv->Add_Q1Reset(0);
    if (i == 2 && gv->_Q2 != 0) gv->Add_Q2Reset(0);
    if (i >= 3 && questFlag(i) && known_[i]) {
        if (i == 3) gv->Add_Q3Reset(0);
        if (i == 4) gv->Add_Q4Reset(0);
        if (i == 5) gv->Add_Q5Reset(0);
        if (onQuestEnded) onQuestEnded(i);
        gv->Add_checkQ(i, false);
        traceQuest(i, "end");
    }
}

double TimeQuest::idleFor() const {
    double idle = std::numeric_limits<double>::infinity();
    const float scale = scene().timeScale();
    GlobalVariables* gv = profile();
    for (int i = 1; i <= 5; ++i) {
        const double t = timer(i), floor = i <= 2 ? 0 : 1;
        if (t > floor) {
            if (scale <= 0) continue;  // the timers stand still with the game's time
            // The label shows t rounded: it changes when t drops below the half second.
            const double change = std::max(floor, static_cast<double>(std::llround(t)) - 0.5);
            idle = std::min(idle, std::max(0.0, t - change) / scale);
            continue;
        }
        const bool resetDue = t != 0 || (gv && ((i == 1 && gv->_Q1 != 0) || (i == 2 && gv->_Q2 != 0))) ||
                              (i >= 3 && questFlag(i) && known_[i]);
        if (resetDue) return 0;
    }
    for (int k = 6; k <= 8; ++k)
        if (quests::PlayQuestReached(k) != shownDone_[k]) return 0;
    return idle;
}

// Quests 6 to 8 are completed by play: the trace hears it when it happens.
void TimeQuest::watchPlayQuests() {
    for (int k = 6; k <= 8; ++k) {
        bool done = quests::PlayQuestReached(k);
        if (done && !shownDone_[k]) traceQuest(k, "done");
        shownDone_[k] = done;
    }
}
