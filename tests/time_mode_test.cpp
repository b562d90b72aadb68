// Time mode's countdown on the headless backend with its 1/60 s frames: the tick that
// reaches zero and the time-up offer, the warning under 15 s and its end, pause and
// resume, the held time never above a minute, and the revive's full minute.
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/prefs.hpp"
#include "engine/trace.hpp"
#include "game/ads/AdManager.hpp"
#include "game/ads/AdmobController.hpp"
#include "game/persist/GamePlayUI.hpp"
#include "game/persist/PopupRive.hpp"
#include "game/rules/Timer.hpp"
#include "GameFixture.hpp"

namespace {
eng::Scene& sc() { return eng::Scene::current(); }
bool shown(const std::string& name) { return sc().Find(name) != nullptr; }
}  // namespace

class TimeModeTest : public GameFixture {
protected:
    long startFrame = 0;  // the frame in which the countdown took its first frame

    // A Time game whose store holds `held` seconds when it starts (nothing stored: the
    // profile's full minute).
    void StartWith(float held) {
        {
            eng::PrefStore pre(dir.path + "/prefs.sqlite");
            pre.SetFloat("_timeSur", held);
            pre.Save();
        }
        StartGame(GameMode::TIMED);
        ASSERT_NE(Timer::_time.get(), nullptr) << "the countdown starts with the play screen";
        startFrame = sc().frameCount();
    }
    // Runs to `n` frames after the countdown started.
    void ToFrame(long n) {
        long left = startFrame + n - sc().frameCount();
        ASSERT_GE(left, 0);
        Frames(static_cast<int>(left));
    }
    Timer& timer() { return *Timer::_time; }
    SaveTimeMode& display() { return *Timer::_time->_savetimeMode; }
    std::string live() { return display().timerTextViewGold->text(); }
    bool liveShown() { return display().timerTextViewGold->object().activeSelf(); }
    bool stillShown() { return display().timerTextViewGoldGameover->object().activeSelf(); }
    std::string still() { return display().timerTextViewGoldGameover->text(); }
    float stored() { return eng::PrefStore(dir.path + "/prefs.sqlite").GetFloat("_timeSur", -1.f); }
    nlohmann::json dump() { return nlohmann::json::parse(DumpState(*app)); }
    eng::ads::AdNetwork& net() { return AdManager::_ads->AdmobHandler()->network(); }
    void AdsSettle() {
        ASSERT_TRUE(net().WaitIdle());
        Frames(1);
    }
};

TEST_F(TimeModeTest, TheTwentiethTickOfTwoSecondsEndsTheGameAndTheOfferFollowsHalfASecondLater) {
    StartWith(2.0f);
    EXPECT_EQ(dump()["countdownRunning"], true);
    ToFrame(6);
    EXPECT_FLOAT_EQ(profile()._timeSur, 1.9f) << "one tick every 0.1 s";
    EXPECT_FLOAT_EQ(stored(), 2.0f) << "ticks count in memory only";
    // One second left: the live seconds read "0" from the frame after, while play goes on.
    ToFrame(60);
    EXPECT_EQ(live(), "01");
    ToFrame(61);
    EXPECT_EQ(live(), "0");
    EXPECT_FALSE(gp()._endgame);
    ToFrame(119);
    EXPECT_FLOAT_EQ(profile()._timeSur, 0.1f);
    EXPECT_FALSE(gp()._endgame);
    ToFrame(120);
    EXPECT_EQ(profile()._timeSur, 0.f);
    EXPECT_TRUE(gp()._endgame);
    EXPECT_TRUE(gp()._checkNoTouch2Block);
    EXPECT_EQ(GamePlayUI::_gameplayui->currentGameOverReson, GameOverReason::TIME_OVER);
    EXPECT_EQ(dump()["countdownRunning"], false) << "the offer pauses the countdown";
    EXPECT_FALSE(liveShown());
    ASSERT_TRUE(stillShown());
    EXPECT_EQ(still(), "00");
    EXPECT_EQ(timer().imageProgress->fillAmount(), 0.f);
    ToFrame(149);
    EXPECT_FALSE(shown("PopupRive"));
    ToFrame(150);
    ASSERT_TRUE(shown("PopupRive"));
    EXPECT_EQ(GamePlayUI::_gameplayui->txtAlertText->text(), "TIME UP");
    EXPECT_EQ(GamePlayUI::_gameplayui->_poupRive->Get<PopupRive>()->_txtpoupRevie->text(),
              "Time Up!\nDo you want to revive ?");
    EXPECT_EQ(profile()._ViewWhatvideoRiveTime, 10);
    // Zero found again finds the game ended: nothing more starts, the time stays at 0.
    timer().SetTimeSlider(0);
    Seconds(3);
    EXPECT_TRUE(shown("PopupRive"));
    EXPECT_EQ(profile()._timeSur, 0.f);
}

TEST_F(TimeModeTest, TheWarningStartsBelowFifteenSecondsLoopsItsBeepAndStopsWhenTimeIsAdded) {
    StartWith(16.0f);
    // The shown seconds are 15.0 sixty frames in: not below 15 yet.
    ToFrame(60);
    EXPECT_FALSE(display().isWarning);
    EXPECT_EQ(display().timerWarningAnimator->state(), "EmtyAnim");
    EXPECT_EQ(countSound("countdown"), 0);
    EXPECT_EQ(live(), "15");
    ToFrame(61);
    EXPECT_TRUE(display().isWarning);
    EXPECT_EQ(display().timerWarningAnimator->state(), "WarningTime");
    EXPECT_EQ(countSound("countdown"), 1);
    EXPECT_EQ(live(), "14");
    // The pulse quickens as the seconds go: 15 over the seconds shown.
    ToFrame(62);
    EXPECT_NEAR(display().timerWarningAnimator->speed, 15.f / (16.f - 62.f / 60.f), 1e-3f);
    // The beep again every second while the warning lasts.
    ToFrame(120);
    EXPECT_EQ(countSound("countdown"), 1);
    ToFrame(121);
    EXPECT_EQ(countSound("countdown"), 2);
    EXPECT_TRUE(display().warningSoundOn());
    // The time skill's 20 s bring it back above 15: sound and pulse stop at once.
    timer().AddSeconds(20);
    EXPECT_FALSE(display().warningSoundOn());
    EXPECT_FALSE(display().isWarning);
    EXPECT_EQ(display().timerWarningAnimator->state(), "EmtyAnim");
    EXPECT_EQ(display().timerWarningAnimator->speed, 1.f);
    Seconds(3);
    EXPECT_EQ(countSound("countdown"), 2);
    EXPECT_FALSE(display().isWarning);
}

struct PauseCase {
    const char* name;
    float held;
    bool warning;  // below 15 s when paused
};
void PrintTo(const PauseCase& c, std::ostream* os) { *os << c.name << " (" << c.held << " s held)"; }
class TimeModePause : public TimeModeTest, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(TimeModePause, PauseFreezesTheCountdownAndResumeTicksAgainATickLater) {
    const PauseCase& c = GetParam();
    StartWith(c.held);
    ToFrame(30);
    ASSERT_TRUE(Tap("btnPause"));
    ASSERT_TRUE(shown("Paused"));
    const float atPause = profile()._timeSur;
    EXPECT_FLOAT_EQ(atPause, c.held - 0.5f);
    EXPECT_EQ(dump()["countdownRunning"], false);
    EXPECT_FLOAT_EQ(dump()["timeLeft"].get<float>(), atPause);
    EXPECT_TRUE(timer()._runTime);
    EXPECT_FALSE(liveShown());
    ASSERT_TRUE(stillShown());
    EXPECT_EQ(still(), SaveTimeMode::Seconds(atPause));
    EXPECT_FALSE(display().warningSoundOn());
    const int beeps = countSound("countdown");
    EXPECT_EQ(beeps, c.warning ? 1 : 0);
    Seconds(5);
    EXPECT_EQ(profile()._timeSur, atPause) << "nothing runs while paused";
    EXPECT_EQ(countSound("countdown"), beeps);
    ASSERT_TRUE(Tap("BtnPauseClose"));
    EXPECT_EQ(dump()["countdownRunning"], true);
    EXPECT_FALSE(timer()._runTime);
    EXPECT_TRUE(liveShown());
    EXPECT_FALSE(stillShown());
    // Resuming under 15 s sounds the warning again at once.
    EXPECT_EQ(countSound("countdown"), beeps + (c.warning ? 1 : 0));
    EXPECT_EQ(display().warningSoundOn(), c.warning);
    Frames(5);
    EXPECT_EQ(profile()._timeSur, atPause);
    Frames(1);
    EXPECT_FLOAT_EQ(profile()._timeSur, atPause - 0.1f) << "the first tick 0.1 s after the resume";
    Seconds(1);
    EXPECT_FLOAT_EQ(profile()._timeSur, atPause - 1.1f);
}

INSTANTIATE_TEST_SUITE_P(Held, TimeModePause,
                         ::testing::Values(PauseCase{"FullMinute", 60.f, false}, PauseCase{"TenSeconds", 10.f, true}),
                         [](const ::testing::TestParamInfo<PauseCase>& i) { return std::string(i.param.name); });

TEST_F(TimeModeTest, AddedTimeIsHeldAndStoredAtMostAMinute) {
    StartWith(60.f);
    struct Case {
        float held, added, expected;
    } cases[] = {
        {50.f, 20.f, 60.f},                        // the time skill with 50 s left
        {59.9f, 60.f, 60.f},                       // the help's minute on a running game
        {0.f, 60.f, 60.f},                         // the revive's minute at time up
        {10.f, 20.f, 30.f},  {12.5f, 6.f, 18.5f},  // a clock item's whole seconds
    };
    for (const Case& k : cases) {
        profile().Add_Timesur60(k.held);
        timer().AddSeconds(k.added);
        EXPECT_FLOAT_EQ(profile()._timeSur, k.expected) << k.held << " + " << k.added;
        EXPECT_FLOAT_EQ(stored(), k.expected) << "the store never holds more than a minute";
        EXPECT_FLOAT_EQ(display().timer, k.expected);
    }
    // The still display of a full minute reads 60, not 00.
    EXPECT_EQ(SaveTimeMode::Seconds(60.f), "60");
    EXPECT_EQ(SaveTimeMode::Seconds(59.4f), "59");
    EXPECT_EQ(SaveTimeMode::Seconds(7.8f), "07");
}

TEST_F(TimeModeTest, TheReviveVideoGivesTheNewScreenAFullMinute) {
    StartWith(2.0f);
    AdsSettle();
    ASSERT_TRUE(net().IsRewardedLoaded());
    Seconds(2.6);  // time up at 2 s, the offer 0.5 s later and grown in
    ASSERT_TRUE(shown("PopupRive"));
    ASSERT_TRUE(Tap("btnWatchVideo"));
    Seconds(net().settings().videoSeconds);
    AdsSettle();
    net().CloseOverlay();
    AdsSettle();
    Timer* old = Timer::_time.get();
    Seconds(0.35);  // the reward 0.3 s after the close, the new screen on the next frame
    ASSERT_NE(Timer::_time.get(), nullptr);
    ASSERT_NE(Timer::_time.get(), old);
    EXPECT_FALSE(shown("PopupRive"));
    EXPECT_EQ(profile()._timeSur, 60.f);
    EXPECT_EQ(stored(), 60.f);
    EXPECT_EQ(profile()._ViewWhatvideoRiveTime, 10);
    EXPECT_FALSE(gp()._endgame);
    EXPECT_EQ(dump()["countdownRunning"], true);
    startFrame = sc().frameCount();
    Seconds(1);
    EXPECT_NEAR(profile()._timeSur, 59.f, 0.11f) << "the new countdown runs";
}

// A revive gives the full minute whatever ended the game: out of moves with 48 s left
// the new screen starts from 60, as after the time ran out, and the trace says so.
TEST_F(TimeModeTest, TheReviveAfterOutOfMovesAlsoGivesTheFullMinute) {
    StartWith(50.0f);
    AdsSettle();
    ASSERT_TRUE(net().IsRewardedLoaded());
    const std::string tracePath = dir.path + "/trace.txt";
    std::string err;
    ASSERT_TRUE(eng::trace::Open(tracePath, err)) << err;
    Seconds(2);
    for (Block* b : gp().blockGrid)
        if (!b->isFilled) Fill(b->rowID, b->columnID, 2);
    spawner().CheckOnBoardShapeStatus();
    Seconds(0.9);
    ASSERT_TRUE(shown("PopupRive"));
    const float atOffer = profile()._timeSur;
    EXPECT_NEAR(atOffer, 48.f, 0.11f);
    ASSERT_TRUE(Tap("btnWatchVideo"));
    Seconds(net().settings().videoSeconds);
    AdsSettle();
    net().CloseOverlay();
    AdsSettle();
    Seconds(0.35);
    ASSERT_NE(Timer::_time.get(), nullptr);
    EXPECT_FALSE(shown("PopupRive"));
    EXPECT_EQ(profile()._timeSur, 60.f);
    EXPECT_EQ(stored(), 60.f);
    eng::trace::Close();
    std::ifstream in(tracePath);
    std::string line;
    int plus60 = 0;
    while (std::getline(in, line)) plus60 += line.find(" time +60") != std::string::npos;
    EXPECT_EQ(plus60, 1);
    Seconds(1);
    EXPECT_NEAR(profile()._timeSur, 59.f, 0.11f) << "the new countdown runs from the full minute";
}
