// The quests: the video quests through the rewarded-video dispatch and the quest screen's
// watch buttons, their three-hour rewards against a time service on 127.0.0.1 (a fake one
// whose clock the test sets, and the reference server), across restarts, a clock change
// and failed fetches; the exact countdown on the virtual clock; the play quests counted
// through real play; and the reward shapes joining the tray's pool.
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <thread>

#include "engine/ads.hpp"
#include "engine/host.hpp"
#include "engine/net.hpp"
#include "engine/prefs.hpp"
#include "engine/strings.hpp"
#include "engine/trace.hpp"
#include "game/ads/AdManager.hpp"
#include "game/ads/AdmobController.hpp"
#include "game/online/HttpController.hpp"
#include "game/progress/QuestUI.hpp"
#include "game/progress/TimeQuest.hpp"
#include "game/scene/SceneData.hpp"
#include "game/shell/SelectMode.hpp"
#include "game/shell/UIMain.hpp"
#include "GameFixture.hpp"
#include "PrivateX.hpp"
#include "RunCommand.hpp"
#include "ServerProcess.hpp"

namespace {
using testserver::kToken;

// 2026-03-29 00:30:00 UTC: half an hour before the clocks of central Europe go forward.
constexpr std::int64_t kBeforeClockChange = 1774744200;
constexpr std::int64_t kStart = 1790000000;  // a server time of 2026

// A time service on a free loopback port whose clock the test sets; it can be told to
// fail. Every other request gets a 404.
struct FakeTime {
    httplib::Server svr;
    std::thread th;
    int port = 0;
    std::atomic<long long> epoch{kStart};
    std::atomic<bool> fail{false};
    std::atomic<int> asked{0};
    FakeTime() {
        svr.Get(".*", [this](const httplib::Request& req, httplib::Response& r) {
            if (req.path.find("/plover_game/index.php/TopPlayer/GetTimeOnline/") != 0) {
                r.status = 404;
                return;
            }
            ++asked;
            if (fail) {
                r.status = 500;
                return;
            }
            r.set_content(
                "{\"epoch_time\":" + std::to_string(epoch.load()) + ",\"human_date\":\"2026-01-01 00:00:00\"}",
                "application/json");
        });
        svr.Post(".*", [](const httplib::Request&, httplib::Response& r) { r.status = 404; });
        port = svr.bind_to_any_port("127.0.0.1");
        th = std::thread([this] { svr.listen_after_bind(); });
    }
    ~FakeTime() {
        eng::net::Http::instance().Clear();
        svr.stop();
        th.join();
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port); }
};

bool haveQuestXvfb() { return std::system("command -v Xvfb >/dev/null 2>&1") == 0; }

class QuestTest : public GameFixture {
protected:
    std::string trace;
    void SetUp() override {
        setenv("BLOCKPUZZLE_ADS_LOAD_DELAY", "0.01", 1);
        trace = dir.path + "/trace.txt";
    }
    void TearDown() override {
        if (AdManager::_ads) AdManager::_ads->unregisterAdmobListener("rewarded_vd");
        GameFixture::TearDown();
        eng::trace::Close();
        unsetenv("BLOCKPUZZLE_ADS_LOAD_DELAY");
    }
    void Prefill(const std::vector<std::pair<std::string, int>>& keys) {
        eng::PrefStore pre(dir.path + "/prefs.sqlite");
        pre.SetInt("u_id", 1);  // a returning player: no first login
        pre.SetInt("leveltut", 1);
        pre.SetInt("timetut", 1);
        pre.SetInt("bombtut", 1);
        pre.SetInt("isHelpShown_TIMED", 1);
        pre.SetInt("isHelpShown_BLAST", 1);
        for (auto& [k, v] : keys) pre.SetInt(k, v);
        pre.Save();
    }
    // The game pointed at `base` for its time, on the selection screen or in `mode`.
    void StartAt(const std::string& base, std::optional<GameMode> mode = std::nullopt) {
        std::string err;
        ASSERT_TRUE(eng::trace::Open(trace, err)) << err;
        app = std::make_unique<GameApp>();
        Options o;
        o.headless = true;
        o.dataDir = dir.path;
        o.seed = 5;
        o.mode = mode;
        o.leaderboardBase = base;
        o.timeBase = base;
        o.token = kToken;
        ASSERT_TRUE(app->Init(o, err)) << err;
        Settle();
    }
    void Restart(const std::string& base) {
        app->Shutdown();
        app.reset();
        eng::trace::Close();
        StartAt(base);
    }
    // Frames until no request is in flight (bounded).
    void Settle() {
        for (int n = 0; n < 300 && eng::net::Http::instance().inFlight() > 0; ++n) Frames(1);
        Frames(1);
    }
    TimeQuest& tq() { return *TimeQuest::_instance; }
    QuestUI& ui() { return *QuestUI::_questUi; }
    eng::PrefStore& prefs() { return eng::PrefStore::current(); }
    eng::ads::AdNetwork& net() { return AdManager::_ads->AdmobHandler()->network(); }
    std::string Trace() {
        std::ifstream in(trace);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The dispatch of a finished video of kind Q`k`, and the 0.3 s it waits.
    void FinishVideo(int k) {
        AdmobController::_ad->_plusskill = static_cast<plusSkill>(static_cast<int>(plusSkill::Q1) + k - 1);
        AdmobController::_ad->ShowFinishReward();
        Frames(19);
        Settle();
    }
    void OpenQuests() {
        ASSERT_TRUE(Tap("BtnQuest"));
        Frames(31);  // the counters are written 0.5 s after the screen shows
    }
    // A video from the quest screen's watch button, watched to its end (or closed early).
    void WatchVideo(int k, bool toTheEnd = true) {
        ASSERT_TRUE(Tap("BtnQuestVideo" + std::to_string(k)));
        Frames(toTheEnd ? 310 : 60);
        ASSERT_TRUE(net().WaitIdle());
        Frames(1);
        ASSERT_TRUE(net().overlayShown());
        net().CloseOverlay();
        ASSERT_TRUE(net().WaitIdle());
        Frames(1);   // the close reaches the listener
        Frames(19);  // the dispatch's 0.3 s
        Settle();
    }
    int counter(int k) {
        auto& g = profile();
        const int c[] = {0, g._Q1, g._Q2, g._Q3, g._Q4, g._Q5, g._Q6, g._Q7, g._Q8};
        return c[k];
    }
    bool shown(eng::Object* o) { return o && o->activeInHierarchy(); }
    bool shown(eng::Component* c) { return c && c->gameObject()->activeInHierarchy(); }
};

}  // namespace

// Each video quest through the dispatch: the counter rises by its step, the quest stays
// open until its count of videos, then its timer starts on the server's clock under its
// own key, with the done mark, the white picture, the success popup and no watch button.
TEST_F(QuestTest, EachVideoQuestCompletesAfterItsCountOfVideos) {
    FakeTime time;
    struct Case {
        int quest, videos, step;
        const char* key;
    };
    const Case cases[] = {
        {1, 1, 10, "TIMEQ1"}, {2, 1, 1, "TIMEQ2"}, {3, 3, 1, "TIMEQ33"}, {4, 5, 1, "TIMEQ4"}, {5, 5, 1, "TIMEQ5"}};
    Prefill({});
    StartAt(time.base());
    OpenQuests();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "quest " << c.quest);
        for (int v = 1; v < c.videos; ++v) {
            FinishVideo(c.quest);
            EXPECT_EQ(counter(c.quest), v * c.step);
            EXPECT_EQ(tq().timer(c.quest), 0.f) << "still open";
            EXPECT_TRUE(shown(ui().watchButton(c.quest)));
            EXPECT_FALSE(ui().successShown());
        }
        if (c.quest >= 3) {
            EXPECT_EQ(ui().counterLabel(c.quest)->text(), std::to_string(c.videos - 1));
        }
        time.epoch = kStart + c.quest;
        FinishVideo(c.quest);
        EXPECT_EQ(counter(c.quest), c.videos * c.step);
        EXPECT_NEAR(tq().timer(c.quest), 10800.f, 0.1f);
        EXPECT_EQ(prefs().GetInt(c.key, -1), kStart + c.quest);
        EXPECT_TRUE(shown(ui().doneMark(c.quest)));
        EXPECT_FALSE(shown(ui().watchButton(c.quest)));
        EXPECT_TRUE(ui().picture(c.quest)->white());
        EXPECT_TRUE(shown(ui().timerLabel(c.quest)));
        EXPECT_EQ(ui().timerLabel(c.quest)->text(), "03:00:0");
        ASSERT_TRUE(ui().successShown());
        auto* qs = ui()._ShowpoupQuestSucess->Get<QuestSucess>();
        EXPECT_EQ(qs->_txtQuestSucess->text(), eng::strings::Lookup(QuestTexts(c.quest).title));
        for (int p = 0; p < 8; ++p) EXPECT_EQ(shown(qs->_questSucess[static_cast<size_t>(p)]), p == c.quest - 1);
        if (c.quest >= 3) {
            EXPECT_TRUE(c.quest == 3 ? profile()._checkQ3 : c.quest == 4 ? profile()._checkQ4 : profile()._checkQ5);
        }
        ASSERT_TRUE(Tap("BtnQuestSucessOk"));
        EXPECT_FALSE(ui().successShown());
    }
    EXPECT_FALSE(prefs().HasKey("TIMEQ3")) << "quest 3's key ends in two 3s";
    const std::string t = Trace();
    EXPECT_NE(t.find("quest 4 video 4\n"), std::string::npos);
    EXPECT_NE(t.find("quest 4 done\n"), std::string::npos);
    EXPECT_NE(t.find("quest 3 start " + std::to_string(kStart + 3) + "\n"), std::string::npos);
    EXPECT_NE(t.find("popup PopupQuestSucess"), std::string::npos);
}

// The real path: the watch button, a video watched to its end, the close; one closed
// early grants nothing. The reward is granted 0.3 s after the close.
TEST_F(QuestTest, TheWatchButtonGrantsOnlyAVideoWatchedToItsEnd) {
    FakeTime time;
    Prefill({});
    StartAt(time.base());
    OpenQuests();
    WatchVideo(3, false);
    Seconds(1.5);
    EXPECT_EQ(counter(3), 0) << "closed before its end";
    WatchVideo(3);
    EXPECT_EQ(counter(3), 1);
    EXPECT_EQ(ui().counterLabel(3)->text(), "1");
    WatchVideo(2);
    EXPECT_EQ(counter(2), 1);
    EXPECT_GT(tq().timer2, 10799.f);
    EXPECT_TRUE(ui().successShown());
    // The quest list keeps the selection screen from quitting; the back key closes the
    // success popup, then the list.
    ASSERT_NE(SelectMode::_instance, nullptr);
    EXPECT_TRUE(SelectMode::_instance->_checkQuitHome);
    Back();
    EXPECT_FALSE(ui().successShown());
    EXPECT_TRUE(shown(ui().gameObject()));
    Seconds(0.5);  // the input gate's quarter second
    Back();
    EXPECT_FALSE(shown(ui().gameObject()));
    EXPECT_FALSE(SelectMode::_instance->_checkQuitHome);
    EXPECT_FALSE(eng::host::quitRequested());
}

// A reward started at S: a restart at S + elapsed shows what is left of the three hours,
// worked out in epoch seconds (the local clock change of that night moves nothing); an
// ended reward of quest 3 puts its counter back to 0 once. Server times before 2020 are
// refused.
TEST_F(QuestTest, ARestartWorksOutWhatIsLeftFromTheServersClock) {
    struct Case {
        const char* name;
        std::int64_t start, now;
        float left;
        int counterAfter;
        bool flagAfter;
    };
    const Case cases[] = {
        {"an hour in", kStart, kStart + 3600, 7200, 3, true},
        {"across the clock change", kBeforeClockChange, kBeforeClockChange + 3600, 7200, 3, true},
        {"in its last second", kStart, kStart + 10799, 0, 0, false},  // timer 3 stops at 1 s
        {"just over", kStart, kStart + 10800, 0, 0, false},
        {"long over", kStart, kStart + 86400 * 40, 0, 0, false},
        {"a server clock before 2020", kStart, 1500000000, 0, 3, true},
        {"a start after the server's now", kStart + 600, kStart, 10800, 3, true},  // never above 3 h
    };
    const char* oldTz = std::getenv("TZ");
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (app) app->Shutdown();
        app.reset();
        eng::trace::Close();
        std::filesystem::remove(dir.path + "/prefs.sqlite");
        FakeTime time;
        time.epoch = c.now;
        Prefill({{"TIMEQ33", static_cast<int>(c.start)}, {"_quest3", 3}, {"_checkQ3", 1}});
        StartAt(time.base());
        Frames(2);
        EXPECT_NEAR(tq().timer3, c.left, 0.25f);
        EXPECT_EQ(profile()._Q3, c.counterAfter);
        EXPECT_EQ(profile()._checkQ3, c.flagAfter);
        EXPECT_EQ(prefs().GetInt("_quest3"), c.counterAfter) << "stored";
    }
    if (oldTz) setenv("TZ", oldTz, 1);
    else unsetenv("TZ");
    tzset();
}

// A failed fetch changes nothing: a completed quest 3 whose start cannot be fetched keeps
// its counter (one more video, with the server back, starts it); a stored reward with the
// server down at start keeps its counter too. A server time far ahead of the last one seen
// is refused.
TEST_F(QuestTest, AFailedOrRefusedFetchChangesNothing) {
    FakeTime time;
    time.fail = true;
    Prefill({{"_quest3", 2}});
    StartAt(time.base());
    FinishVideo(3);
    Seconds(1);
    EXPECT_EQ(tq().timer3, 0.f);
    EXPECT_EQ(profile()._Q3, 3) << "the counter stays";
    EXPECT_FALSE(profile()._checkQ3);
    EXPECT_FALSE(prefs().HasKey("TIMEQ33"));
    EXPECT_NE(Trace().find("quest 3 failed"), std::string::npos);
    time.fail = false;
    FinishVideo(3);
    EXPECT_EQ(profile()._Q3, 4);
    EXPECT_NEAR(tq().timer3, 10800.f, 0.1f);
    EXPECT_TRUE(profile()._checkQ3);

    // Restarted with the server down: the reward does not show, nothing is reset.
    time.fail = true;
    Restart(time.base());
    Seconds(1);
    EXPECT_EQ(tq().timer3, 0.f);
    EXPECT_EQ(profile()._Q3, 4);
    EXPECT_TRUE(profile()._checkQ3);
    // Back in the foreground with the server up: the reward shows again.
    time.fail = false;
    time.epoch = kStart + 60;
    app->scene().SendApplicationPause(true);
    app->scene().SendApplicationPause(false);
    Settle();
    EXPECT_NEAR(tq().timer3, 10800.f - 60, 0.25f);
    // A jump of a month ahead of the time just seen is refused.
    time.epoch = kStart + 86400 * 30;
    app->scene().SendApplicationPause(false);
    Settle();
    EXPECT_GT(tq().timer3, 10000.f);
    EXPECT_EQ(profile()._Q3, 4);
    EXPECT_NE(Trace().find("quest 3 refused " + std::to_string(kStart + 86400 * 30)), std::string::npos);
}

// The countdown on the virtual clock: timers 1 and 2 run until 0, timers 3 to 5 until 1;
// an ended timer 1 holds its counter at 0, an ended timer 3 of a completed quest resets
// its counter once. The labels show whole seconds, never 60.
TEST_F(QuestTest, TimersCountDownFrameByFrameAndStopAtTheirFloor) {
    struct Shown {
        float t;
        const char* text;
    };
    for (const Shown& s : {Shown{3725.2f, "01:02:5"}, Shown{59.7f, "00:01:0"}, Shown{0.4f, "00:00:0"},
                           Shown{10800, "03:00:0"}, Shown{-5, "00:00:0"}})
        EXPECT_EQ(TimeQuest::Format(s.t), s.text) << s.t;

    FakeTime time;
    Prefill({{"_quest3", 3}});
    StartAt(time.base());
    EXPECT_EQ(tq().idleFor(), std::numeric_limits<double>::infinity()) << "nothing runs: a window may sleep";
    tq().ResetTimer3();  // a reward of quest 3 on the server's clock
    Settle();
    ASSERT_GT(tq().timer3, 10000.f);
    OpenQuests();
    tq().timer3 = 100.3f;
    EXPECT_NEAR(tq().idleFor(), 0.8, 1e-4) << "until the label shows 00:01:39";
    tq().timer1 = 0.51f;
    profile().Add__Q1(10);
    tq().timer3 = 1.51f;
    Frames(30);
    EXPECT_NEAR(tq().timer1, 0.01f, 1e-4);
    EXPECT_EQ(ui().timerLabel(1)->text(), "00:00:0");
    EXPECT_EQ(ui().timerLabel(3)->text(), "00:00:1") << "quest 3 never shows its last second counting down";
    Frames(1);  // both cross their floor in this frame
    EXPECT_LT(tq().timer1, 0.f);
    EXPECT_LT(tq().timer3, 1.f);
    EXPECT_EQ(profile()._Q1, 10);
    EXPECT_EQ(profile()._Q3, 3);
    Frames(1);  // and stop in the next
    EXPECT_EQ(tq().timer1, 0.f);
    EXPECT_EQ(tq().timer3, 0.f);
    EXPECT_EQ(profile()._Q1, 0);
    EXPECT_EQ(profile()._Q3, 0);
    EXPECT_EQ(ui().counterLabel(3)->text(), "0");
    EXPECT_FALSE(profile()._checkQ3);
    Frames(1);
    EXPECT_FALSE(shown(ui().timerLabel(1)));
    EXPECT_TRUE(shown(ui().watchButton(3)));
    EXPECT_FALSE(ui().picture(3)->white());
    const std::string t = Trace();
    EXPECT_NE(t.find("quest 1 end"), std::string::npos);
    EXPECT_NE(t.find("quest 3 end"), std::string::npos);
}

// The reference server's clock: a reward started against it survives a restart with what
// is left of its three hours.
TEST_F(QuestTest, AgainstTheReferenceServerARewardSurvivesARestart) {
    testserver::ServerProcess s;
    ASSERT_GT(s.port, 0);
    Prefill({});
    StartAt(s.base());
    const std::int64_t before = std::time(nullptr);
    FinishVideo(2);
    ASSERT_NEAR(tq().timer2, 10800.f, 0.1f);
    const std::int64_t start = prefs().GetInt("TIMEQ2");
    EXPECT_GE(start, before - 1);
    EXPECT_LE(start, std::time(nullptr) + 1);
    Restart(s.base());
    Frames(1);
    EXPECT_LE(tq().timer2, 10800.f);
    EXPECT_GT(tq().timer2, 10800.f - 30);
    EXPECT_EQ(prefs().GetInt("TIMEQ2"), start);
}

// The reward shapes in play: quest 1's shape (catalogue position 19) is in the bags built
// while its timer runs; quest 7's (position 25) in the bags built after Time-mode points
// took its counter to 10000, counted through real drops.
TEST_F(QuestTest, RewardShapesJoinTheBagsBuiltWhileTheirQuestHolds) {
    FakeTime time;
    Prefill({{"_quest7", 9995}});
    StartAt(time.base(), GameMode::TIMED);
    Seconds(1);
    auto& cat = SceneData::current().catalogue.ShapeBlocks;
    const int q1Shape = cat[19].BlockID, q7Shape = cat[25].BlockID;
    auto inBag = [&](int id) {
        const auto& pool = spawner().shapeBlockProbabilityPool;
        return std::count(pool.begin(), pool.end(), id);
    };
    spawner().createShapeBlockProbabilityList();
    EXPECT_EQ(inBag(q1Shape), 0);
    EXPECT_EQ(inBag(q7Shape), 0);
    tq().ResetTimer();
    Settle();
    ASSERT_GT(tq().timer1, 0.f);
    EXPECT_EQ(inBag(q1Shape), 0) << "the bag in use was built before the timer started";
    spawner().createShapeBlockProbabilityList();
    EXPECT_EQ(inBag(q1Shape), 1);
    // Points of Time mode count for quest 7.
    SetTray({28, 0, 0});  // nine squares
    ASSERT_TRUE(Drop(0, 0, 0));
    Seconds(1);
    EXPECT_GE(profile()._Q7, 10000);
    EXPECT_NE(Trace().find("quest 7 done"), std::string::npos);
    spawner().createShapeBlockProbabilityList();
    EXPECT_EQ(inBag(q7Shape), 1);
}

// Points count for the play quests by mode, through real drops: Time mode's for quest 7,
// Blast mode's for quest 8, Level mode's for neither.
TEST_F(QuestTest, PointsCountForTheQuestOfTheirMode) {
    struct Case {
        GameMode mode;
        int q7, q8;
    };
    for (const Case& c : {Case{GameMode::TIMED, 9, 0}, Case{GameMode::BLAST, 0, 9}, Case{GameMode::CLASSIC, 0, 0}}) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        if (app) app->Shutdown();
        app.reset();
        eng::trace::Close();
        std::filesystem::remove(dir.path + "/prefs.sqlite");
        FakeTime time;
        Prefill({{"_quest7", 100}, {"_quest8", 200}, {"_levelt", 1}, {"checkpoint", 1}});
        StartAt(time.base(), c.mode);
        Seconds(2);
        SetTray({28, 0, 0});  // nine squares, no line
        ASSERT_TRUE(Drop(0, 5, 5));
        Seconds(1);
        EXPECT_EQ(profile()._Q7, 100 + c.q7);
        EXPECT_EQ(profile()._Q8, 200 + c.q8);
        EXPECT_EQ(prefs().GetInt("_quest7"), 100 + c.q7) << "stored";
    }
}

// The quest screen in a real window, against the reference server: a running reward of
// quest 1 with its timer, quest 3's counter, quest 7's bar half full, quest 6 done.
TEST(EndToEnd, QuestScreenInAWindowShowsItsTimersCountersAndMarks) {
    if (!haveQuestXvfb()) GTEST_SKIP() << "Xvfb not installed";
    PrivateX x;
    ASSERT_TRUE(x.start()) << "could not start Xvfb";
    setenv("DISPLAY", x.display.c_str(), 1);
    testserver::ServerProcess s;
    ASSERT_GT(s.port, 0);
    TempDir d;
    const std::string prefsFile = d.path + "/prefs.txt", script = d.path + "/run.txt";
    const std::string state = d.path + "/state.json", shot = d.path + "/quests.png";
    const long long started = static_cast<long long>(std::time(nullptr)) - 600;
    std::ofstream(prefsFile) << "u_id\tint\t1\nTIMEQ1\tint\t" << started << "\n_quest1\tint\t10\n_quest3\tint\t2\n"
                             << "_quest6\tint\t10\n_quest7\tint\t5000\n";
    std::ofstream(script) << "wait 0.5\ntap BtnQuest\nwait 1\n";
    CommandResult r =
        RunCommand(std::string(GAME_BINARY) + " --data-dir " + d.path + " --set-prefs " + prefsFile + " --script " +
                   script + " --dump-state " + state + " --screenshot " + shot + " --token " + kToken +
                   " --time-base " + s.base() + " --leaderboard-base " + s.base() + " 2>&1");
    ASSERT_EQ(r.code, 0) << r.out;
    std::ifstream in(state);
    ASSERT_TRUE(in);
    auto j = nlohmann::json::parse(in);
    EXPECT_EQ(j["popups"][0], "PopupQuest");
    const float left = j["questTimers"][0].get<float>();
    EXPECT_LE(left, 10200.f);
    EXPECT_GT(left, 10200.f - 30);
    EXPECT_EQ(j["quests"]["done"], nlohmann::json({true, false, false, false, false, true, false, false}));
    EXPECT_EQ(j["quests"]["labels"][0].get<std::string>().substr(0, 4), "02:4");
    EXPECT_EQ(j["objects"]["QuestCount3"]["text"], "2");
    EXPECT_EQ(j["objects"]["QuestCount7"]["text"], "5000");
    EXPECT_FLOAT_EQ(j["objects"]["QuestBarFill7"]["fill"].get<float>(), 0.5f);
    EXPECT_TRUE(j["objects"].contains("QuestDone6"));
    EXPECT_FALSE(j["objects"].contains("QuestDone7"));
    EXPECT_TRUE(j["objects"].contains("BtnQuestVideo2"));
    EXPECT_FALSE(j["objects"].contains("BtnQuestVideo1"));
    std::ifstream png(shot, std::ios::binary);
    char sig[4] = {};
    png.read(sig, 4);
    EXPECT_EQ(std::string(sig + 1, 3), "PNG") << "no screenshot";
}
