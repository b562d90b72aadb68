// Scenario tests of the app shell on the headless backend, through real pointer events
// and the back key: the screen stack, the back-key table, the input gate, the mode
// selection, the pause screen and the popups.
#include <nlohmann/json.hpp>

#include "engine/host.hpp"
#include "engine/input.hpp"
#include "game/persist/GameOver.hpp"
#include "game/persist/GamePlayUI.hpp"
#include "game/persist/SavedGame.hpp"
#include "game/scene/ShellScreens.hpp"
#include "game/shell/PausedScreen.hpp"
#include "game/shell/Rate.hpp"
#include "game/shell/SelectMode.hpp"
#include "game/shell/Share.hpp"
#include "game/shell/stack/InputManager.hpp"
#include "game/shell/stack/MainLayers.hpp"
#include "game/shell/stack/PopupAnimation.hpp"
#include "game/shell/stack/StackManager.hpp"
#include "game/shell/UIMain.hpp"
#include "GameFixture.hpp"

namespace {
using Names = std::vector<std::string>;

class ShellTest : public GameFixture {
protected:
    // The app as a player starts it: no --mode, on the selection screen.
    void Launch() { LaunchOnSelection(); }
    // A running game of `mode` started as --mode starts it, tray dealt.
    void Play(GameMode mode) {
        eng::host::Reset();
        StartGame(mode);
        Seconds(1.2);
    }
    // Ends the game with no revive offer and waits for the game-over screen.
    void ReachGameOver() {
        gp().MaxAllowedRescuePerGame = 0;
        for (Block* b : gp().blockGrid)
            if (!b->isFilled) Fill(b->rowID, b->columnID, 2);
        spawner().CheckOnBoardShapeStatus();
        for (int i = 0; i < 600 && !(stack().PeekWindow() && stack().PeekWindow()->name() == "GameOver"); ++i)
            Frames(1);
        ASSERT_EQ(screens().front(), "GameOver");
    }
    StackManager& stack() { return *StackManager::instance; }
    Names screens() { return stack().ScreenNames(); }
    eng::Scene& sc() { return eng::Scene::current(); }
    bool shown(const std::string& name) { return sc().Find(name) != nullptr; }
    // Lets the input gate open again after a gated tap or a back action.
    void Settle() { Seconds(0.3); }
    int countOf(const std::string& name) {
        int n = 0;
        for (const auto& s : screens()) n += s == name;
        return n;
    }
};

struct ModeCase {
    const char* button;
    GameMode mode;
    const char* screen;
};
void PrintTo(const ModeCase& k, std::ostream* os) { *os << GameModeName(k.mode); }
class ShellModes : public ShellTest, public ::testing::WithParamInterface<ModeCase> {};

}  // namespace

TEST_F(ShellTest, StartsOnTheSelectionScreenWithTheThreeModes) {
    Launch();
    EXPECT_EQ(screens(), Names{"SelectMode"});
    for (const char* b : {"btn-classic", "btn-timed", "btn-blast", "BtnSettings", "BtnRate", "BtnShare"})
        EXPECT_TRUE(shown(b)) << b;
    EXPECT_FALSE(shown("MainScreen"));
    nlohmann::json j = nlohmann::json::parse(DumpState(*app));
    EXPECT_EQ(j["screens"], nlohmann::json::array({"SelectMode"}));
    EXPECT_EQ(j["popups"], nlohmann::json::array());
}

TEST_F(ShellTest, AnInactiveModeHidesItsButton) {
    Launch();
    GameInfo::instance->gameModesInfo[1].isActive = false;
    stack().SpawnUIScreen("SelectMode", true);
    Frames(1);
    eng::Object* top = stack().PeekWindow();
    ASSERT_NE(top, nullptr);
    EXPECT_FALSE(top->Find("mainContent/btn-timed")->activeSelf());
    EXPECT_TRUE(top->Find("mainContent/btn-classic")->activeSelf());
    EXPECT_TRUE(top->Find("mainContent/btn-blast")->activeSelf());
}

TEST_P(ShellModes, ModeButtonOpensItsPlayScreenAndPauseLeadsBack) {
    const ModeCase& c = GetParam();
    ReturningPlayer();
    Launch();
    UIMain::_UImain->_dksdSkillEX = 1;
    UIMain::_UImain->_dksdSkillBomb = 0;
    profile().Add_CoinPlayTimeBlomb(0);
    ASSERT_TRUE(Tap(c.button));
    Frames(1);
    EXPECT_EQ(GameController::gameMode, c.mode);
    EXPECT_EQ(screens(), Names{c.screen});
    EXPECT_FALSE(shown("SelectMode"));
    ASSERT_NE(GamePlay::_gameplay, nullptr);
    EXPECT_EQ(UIMain::_UImain->_dksdSkillEX, 4);
    EXPECT_EQ(UIMain::_UImain->_dksdSkillBomb, 4);
    // Time and Blast mark the profile; Level leaves the flag alone.
    EXPECT_EQ(profile()._checkCoinsTimeAndBomd, c.mode == GameMode::CLASSIC ? 0 : 1);
    Seconds(1.2);
    Settle();

    // Back on the play screen pauses (Time and Blast included) and keeps the play screen.
    Back();
    EXPECT_EQ(screens(), (Names{"Paused", c.screen}));
    {
        // What play leaves on screen (praise, flying stars, the "+N", frozen while paused)
        // is drawn above the play screen and under the pause screen.
        std::vector<std::string> order;
        for (const auto& child : mainScene().screens->children()) order.push_back(child->name());
        EXPECT_EQ(order, (std::vector<std::string>{c.screen, "Effects", "Paused"}));
    }
    Settle();
    ASSERT_TRUE(Tap("BtnPauseClose"));
    EXPECT_EQ(sc().timeScale(), 1.f);
    EXPECT_EQ(screens(), Names{c.screen});
    Seconds(0.25);
    EXPECT_FALSE(shown("Paused"));

    // Pause again; Home keeps the board for later and opens one selection screen.
    Settle();
    Back();
    Settle();
    ASSERT_TRUE(Tap("BtnPauseHome"));
    Frames(1);
    EXPECT_EQ(screens(), Names{"SelectMode"});
    EXPECT_EQ(countOf("SelectMode"), 1);
    EXPECT_TRUE(sc().FindAllWithTag("gameplay").empty());
    EXPECT_EQ(GamePlay::_gameplay, nullptr);
    EXPECT_EQ(sc().timeScale(), 1.f);
}

INSTANTIATE_TEST_SUITE_P(Modes, ShellModes,
                         ::testing::Values(ModeCase{"btn-classic", GameMode::CLASSIC, "GamePlay"},
                                           ModeCase{"btn-timed", GameMode::TIMED, "GamePlay8"},
                                           ModeCase{"btn-blast", GameMode::BLAST, "GamePlay8"}),
                         [](const auto& info) { return std::string(GameModeName(info.param.mode)); });

TEST_P(ShellModes, ResetStartsTheModeAgainWithScoreZero) {
    const ModeCase& c = GetParam();
    Play(c.mode);
    eng::Object* oldPlay = stack().PeekWindow();
    GamePlay* oldGp = GamePlay::_gameplay;
    profile().Add_CoinReset(30);
    profile().Add_CoinResettime(40);
    profile().Add_CoinResetbomb(50);
    profile().Add_ViewWhatvideoRive(10);
    profile().Add_Timesur60(12);
    Settle();
    Back();
    Settle();
    ASSERT_TRUE(Tap("BtnPauseReset"));
    Frames(1);
    EXPECT_EQ(screens(), Names{c.screen});
    EXPECT_NE(stack().PeekWindow(), oldPlay);
    ASSERT_NE(GamePlay::_gameplay, nullptr);
    EXPECT_NE(GamePlay::_gameplay, oldGp);
    EXPECT_EQ(sc().FindAllWithTag("gameplay").size(), 1u);
    int score = c.mode == GameMode::CLASSIC ? profile()._Coin
                : c.mode == GameMode::TIMED ? profile()._CoinTime
                                            : profile()._CoinBomb;
    EXPECT_EQ(score, 0);
    EXPECT_EQ(profile()._ViewWhatvideoRive, 0);
    EXPECT_FLOAT_EQ(profile()._timeSur, c.mode == GameMode::TIMED ? 60.f : 12.f);
}

TEST_F(ShellTest, ModeFlagOpensThePlayScreenLikeTheModeButton) {
    Play(GameMode::BLAST);
    EXPECT_EQ(screens(), Names{"GamePlay8"});
    EXPECT_EQ(profile()._checkCoinsTimeAndBomd, 1);
    EXPECT_EQ(stack().WindowStack.size(), 2u);  // the first home screen stays as a dead entry
}

// The back key, by the screen on top.
class BackKey : public ShellTest {
public:
    using GameFixture::Frames;
    using GameFixture::profile;
    using ShellTest::Back;
    using ShellTest::Launch;
    using ShellTest::Play;
    using ShellTest::ReachGameOver;
    using ShellTest::Settle;
    using ShellTest::stack;
    using ShellTest::Tap;
};

TEST_F(BackKey, EachTopScreenHasItsOwnBackAction) {
    struct Case {
        std::string top;
        std::function<void(BackKey&)> setUp;
        Names after;
        std::function<void(BackKey&)> check;
    };
    const std::vector<Case> cases = {
        // The selection screen asks before the app ends.
        {"SelectMode",
         [](BackKey& t) { t.Launch(); },
         {"Quit-Confirm-Game", "SelectMode"},
         [](BackKey& t) {
             EXPECT_FALSE(eng::host::quitRequested());
             t.Settle();
             t.Back();
             t.Frames(1);
             EXPECT_EQ(t.stack().ScreenNames(), Names{"SelectMode"}) << "the key again stays";
             EXPECT_FALSE(eng::host::quitRequested());
         }},
        {"SelectMode with the quest popup",
         [](BackKey& t) {
             t.Launch();
             SelectMode::_instance->_checkQuitHome = true;
         },
         {"SelectMode"},
         [](BackKey&) { EXPECT_FALSE(eng::host::quitRequested()); }},
        {"GamePlay", [](BackKey& t) { t.Play(GameMode::CLASSIC); }, {"Paused", "GamePlay"}, nullptr},
        {"GamePlay8 (Time)",
         [](BackKey& t) {
             t.Play(GameMode::TIMED);
             t.profile().Add_Timesur60(60);
         },
         {"Paused", "GamePlay8"},
         nullptr},
        // The pause button's own guard: no pause with 2 seconds or less on the clock.
        {"GamePlay8 (Time, 2 s left)",
         [](BackKey& t) {
             t.Play(GameMode::TIMED);
             t.profile().Add_Timesur60(2);
         },
         {"GamePlay8"},
         nullptr},
        {"GamePlay8 (Blast)", [](BackKey& t) { t.Play(GameMode::BLAST); }, {"Paused", "GamePlay8"}, nullptr},
        {"Paused",
         [](BackKey& t) {
             t.Play(GameMode::CLASSIC);
             t.stack().SpawnUIScreen("Paused", true);
             eng::Scene::current().setTimeScale(0);
             t.Settle();
         },
         {"GamePlay"},
         [](BackKey&) { EXPECT_EQ(eng::Scene::current().timeScale(), 1.f); }},
        {"GameOver",
         [](BackKey& t) {
             t.Play(GameMode::CLASSIC);
             t.profile().Add_CoinReset(25);
             t.ReachGameOver();
             t.Settle();
         },
         {"SelectMode"},
         [](BackKey& t) {
             EXPECT_TRUE(eng::Scene::current().FindAllWithTag("gameplay").empty());
             EXPECT_EQ(t.profile()._Coin, 0);  // the game is discarded
         }},
        {"MainScreen",
         [](BackKey& t) {
             t.Launch();
             eng::Object* home = eng::Scene::current().Create("MainScreen");  // a home screen that stays
             t.stack().PushWindow(home);
         },
         {"Quit-Confirm-Game", "MainScreen", "SelectMode"},
         nullptr},
        {"Settings (any other screen)",
         [](BackKey& t) {
             t.Launch();
             t.stack().SpawnUIScreen("Settings", true);
             t.Settle();
         },
         {"SelectMode"},
         [](BackKey&) { EXPECT_FALSE(InputManager::isTouchAvailable); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.top);
        if (app) app->Shutdown();
        app.reset();
        c.setUp(*this);
        if (HasFatalFailure()) return;
        Back();
        Frames(1);
        EXPECT_EQ(screens(), c.after);
        if (c.check) c.check(*this);
    }
}

TEST_F(ShellTest, RemovedPopupGoesAfterItsCloseAnimationEvenWithTimeStopped) {
    Launch();
    eng::Object* q = stack().SpawnUIScreen("Quit-Confirm-Game", true);
    eng::Ref<eng::Object> ref = q;
    eng::Object* panel = q->Find("Quit-Confirm-Game-Panel");
    ASSERT_NE(panel, nullptr);
    sc().setTimeScale(0);
    Frames(1);
    EXPECT_EQ(panel->Get<eng::Animator>()->state(), "Open");
    Seconds(0.35);
    EXPECT_FLOAT_EQ(panel->localScale().x, 1.f);  // popped in on real time
    Back();
    EXPECT_EQ(panel->Get<eng::Animator>()->state(), "Close");
    EXPECT_EQ(screens(), Names{"SelectMode"});
    Frames(9);
    EXPECT_TRUE(ref);
    Frames(3);
    EXPECT_FALSE(ref);  // 0.2 s later
    sc().setTimeScale(1);
}

TEST_F(ShellTest, TwoTapsWithinAQuarterSecondActOnce) {
    Launch();
    int opened = 0;
    eng::host::setActions({[&](const std::string&) { ++opened; }, nullptr, nullptr});
    ASSERT_TRUE(Tap("BtnMore"));
    EXPECT_EQ(countOf("Settings"), 1);
    Settle();
    ASSERT_TRUE(Tap("BtnSettingsRate"));  // the gate closes on the release
    EXPECT_EQ(opened, 1);
    Frames(13);
    ASSERT_TRUE(Tap("BtnSettingsRate"));  // pressed 0.233 s later: refused
    EXPECT_EQ(opened, 1);
    ASSERT_TRUE(Tap("BtnSettingsRate"));  // pressed 0.267 s after the first release
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(eng::host::lastOpenedUrl(), ShellSettings::StoreURL());
    eng::host::setActions({});
}

TEST_F(ShellTest, GateOpensExactlyAfterTheDelayOfTheLastClosing) {
    Launch();
    auto& gate = *InputManager::instance;
    EXPECT_TRUE(gate.canInput(0.25f, true));
    EXPECT_FALSE(gate.canInput(0.25f, true));
    Frames(10);
    gate.DisableTouchForDelay(0.25f);  // restarts the timer
    Frames(14);
    EXPECT_FALSE(InputManager::isTouchAvailable);
    Frames(1);
    EXPECT_TRUE(InputManager::isTouchAvailable);
    EXPECT_TRUE(gate.canInput(0.25f, false));
    EXPECT_TRUE(InputManager::isTouchAvailable);  // asked without closing
    gate.DisableTouch();
    Seconds(1);
    EXPECT_FALSE(InputManager::isTouchAvailable);  // no timer
    gate.EnableTouch();
    EXPECT_TRUE(InputManager::isTouchAvailable);
}

TEST_F(ShellTest, PushWindowSkipsAScreenAlreadyOnTheStackSpawnDoesNot) {
    Launch();
    // The home screen pushes itself and is pushed again by the spawn: two dead entries.
    ASSERT_EQ(stack().WindowStack.size(), 3u);
    EXPECT_EQ(screens(), Names{"SelectMode"});
    eng::Object* sel = stack().WindowStack[1].get();
    ASSERT_NE(sel, nullptr);
    stack().PushWindow(sel);
    EXPECT_EQ(stack().WindowStack.size(), 3u);
    eng::Object* other = sc().Create("Other");
    stack().PushWindow(other);
    stack().PushWindow(other);
    EXPECT_EQ(stack().WindowStack.size(), 4u);
    EXPECT_EQ(stack().PeekWindow(), other);
    EXPECT_EQ(stack().PopWindow(), other);
    stack().WindowStack.clear();
    EXPECT_EQ(stack().PopWindow(), nullptr);
    EXPECT_EQ(stack().PeekWindow(), nullptr);
    stack().OnBackButtonPressed();  // empty: only the gate closes
    EXPECT_FALSE(InputManager::isTouchAvailable);
}

TEST_F(ShellTest, SettingsPopupQuitFromTheGameOverScreenGivesOneSelectionScreen) {
    Play(GameMode::TIMED);
    profile().Add_Timesur60(20);
    ReachGameOver();
    UIMain::_UImain->ShowSettings(true);
    Frames(1);
    nlohmann::json j = nlohmann::json::parse(DumpState(*app));
    EXPECT_EQ(j["popups"][0], "PopupSettings");
    Settle();
    ASSERT_TRUE(Tap("BtnQuitGame"));
    Frames(1);
    EXPECT_EQ(screens(), Names{"SelectMode"});
    EXPECT_TRUE(sc().FindAllWithTag("gameplay").empty());
    EXPECT_FALSE(shown("PopupSettings"));
    EXPECT_FLOAT_EQ(profile()._timeSur, 60.f);
    EXPECT_FALSE(eng::host::quitRequested());
}

TEST_F(ShellTest, SettingsPopupQuitFromTheSelectionScreenLeavesTheApp) {
    Launch();
    ASSERT_TRUE(Tap("BtnSettings"));
    EXPECT_TRUE(shown("PopupSettings"));
    EXPECT_FALSE(UIMain::_UImain->_checkSettingIngameover);
    ASSERT_TRUE(Tap("BtnQuitGame"));
    EXPECT_TRUE(eng::host::quitRequested());
}

TEST_F(ShellTest, SettingsPopupClosesAndOpensThePrivacyPage) {
    Launch();
    ASSERT_TRUE(Tap("BtnSettings"));
    ASSERT_TRUE(Tap("BtnPolicy"));
    EXPECT_EQ(eng::host::lastOpenedUrl(), ShellSettings::PrivacyURL());
    ASSERT_TRUE(Tap("BtnSettingsClose"));
    EXPECT_FALSE(shown("PopupSettings"));
    EXPECT_TRUE(shown("btn-classic"));
}

TEST_F(ShellTest, RatingOpensTheStoreOnlyFromTheThirdStar) {
    for (int star = 0; star < 5; ++star) {
        SCOPED_TRACE(star);
        if (app) app->Shutdown();
        app.reset();
        Launch();
        ASSERT_TRUE(Tap("BtnRate"));
        ASSERT_TRUE(shown("PopupRate"));
        ASSERT_TRUE(Tap("RateStar" + std::to_string(star)));
        auto* rate = sc().Find("PopupRate")->Get<Rate>();
        for (int k = 0; k < 5; ++k) EXPECT_EQ(rate->_starRate[static_cast<size_t>(k)]->activeSelf(), k <= star) << k;
        EXPECT_EQ(rate->_starRatenumber, star >= 2 ? 3 : 1);
        ASSERT_TRUE(Tap("BtnRateSubmit"));
        EXPECT_FALSE(shown("PopupRate"));
        EXPECT_EQ(eng::host::lastOpenedUrl(), star >= 2 ? ShellSettings::StoreURL() : "");
    }
}

TEST_F(ShellTest, ShareHandsTheStorePageToTheShareSheet) {
    Launch();
    ASSERT_TRUE(Tap("BtnShare"));
    EXPECT_NE(eng::host::lastSharedText().find(ShellSettings::StoreURL()), std::string::npos);
    EXPECT_EQ(MakeShareRequest().chooserTitle, "Share your high score");
}

TEST_F(ShellTest, AddressesFromTheEnvironmentOpenOnlyWhenTheyAreWebPages) {
    setenv("BLOCKPUZZLE_STORE_URL", "market://details?id=x", 1);
    setenv("BLOCKPUZZLE_PRIVACY_URL", "https://example.org/p", 1);
    EXPECT_EQ(ShellSettings::PrivacyURL(), "https://example.org/p");
    eng::host::Reset();
    EXPECT_FALSE(ShellSettings::OpenWebPage(ShellSettings::StoreURL()));
    EXPECT_EQ(eng::host::lastOpenedUrl(), "");
    unsetenv("BLOCKPUZZLE_STORE_URL");
    unsetenv("BLOCKPUZZLE_PRIVACY_URL");
    EXPECT_EQ(ShellSettings::StoreURL().rfind("https://", 0), 0u);
}

TEST_F(ShellTest, QuitQuestionStaysOrEndsTheAppHalfASecondLater) {
    Launch();
    stack().SpawnUIScreen("Quit-Confirm-Game", true);
    Frames(1);
    ASSERT_TRUE(Tap("BtnStay"));
    EXPECT_EQ(screens(), Names{"SelectMode"});
    Settle();
    stack().SpawnUIScreen("Quit-Confirm-Game", true);
    Frames(1);
    ASSERT_TRUE(Tap("BtnQuit"));
    EXPECT_EQ(screens(), Names{"SelectMode"});
    Frames(28);
    EXPECT_FALSE(eng::host::quitRequested());
    Frames(2);
    EXPECT_TRUE(eng::host::quitRequested());
}

TEST_F(ShellTest, QuittingFromTheSelectionScreenEndsEveryReviveOffer) {
    Launch();
    profile().Add_ViewWhatvideoRive(10);
    profile().Add_ViewWhatvideoRiveTime(10);
    profile().Add_ViewWhatvideoRiveBomd(10);
    app->Shutdown();
    EXPECT_EQ(profile()._ViewWhatvideoRive, 0);
    EXPECT_EQ(profile()._ViewWhatvideoRiveTime, 0);
    EXPECT_EQ(profile()._ViewWhatvideoRiveBomb, 0);
}

TEST_F(ShellTest, PauseScreenIsListedAsAPopup) {
    Play(GameMode::CLASSIC);
    Back();
    nlohmann::json j = nlohmann::json::parse(DumpState(*app));
    EXPECT_EQ(j["screens"], nlohmann::json::array({"Paused", "GamePlay"}));
    EXPECT_EQ(j["popups"], nlohmann::json::array({"Paused"}));
}

namespace {
int g_helpClosed = 0;
}  // namespace

TEST_F(ShellTest, PauseHomeSavesWhileTheBoardIsStillThere) {
    Play(GameMode::TIMED);
    profile().Add_Timesur60(60);
    Back();
    Settle();
    // No saved board before Home: the one found after it is Home's, of the whole board.
    const SavedGame::Layout& k = SavedGame::LayoutOf(GameMode::TIMED);
    eng::PrefStore::current().SetInt(k.namesCount, 0);
    eng::PrefStore::current().SetInt(k.idsCount, 0);
    ASSERT_TRUE(Tap("BtnPauseHome"));
    EXPECT_EQ(eng::PrefStore::current().GetInt(k.namesCount, -1), 64);
    EXPECT_EQ(eng::PrefStore::current().GetInt(k.idsCount, -1), 64);
    Frames(1);
    EXPECT_EQ(screens(), Names{"SelectMode"});
    EXPECT_EQ(eng::PrefStore::current().GetFloat("_timeSur"), 60.f);
}

TEST_F(ShellTest, ClosingTheHelpScreenTakesItOffTheStackAndTellsPlay) {
    g_helpClosed = 0;
    Play(GameMode::CLASSIC);
    auto old = GamePlay::onHelpClosed;  // set by the game's wiring at start
    GamePlay::onHelpClosed = [](GamePlay&) { ++g_helpClosed; };
    stack().SpawnUIScreen("Help-Bomb-Mode", true);
    Frames(1);
    EXPECT_EQ(screens(), (Names{"Help-Bomb-Mode", "GamePlay"}));
    ASSERT_TRUE(Tap("BtnHelpBombClose"));
    EXPECT_EQ(screens(), Names{"GamePlay"});
    Seconds(0.25);
    EXPECT_FALSE(shown("Help-Bomb-Mode"));
    EXPECT_EQ(g_helpClosed, 1);
    GamePlay::onHelpClosed = old;
}

// The back key while a popup of the selection hub is shown closes that popup, as its own
// close button does, and nothing else: the screen under it stays and the app stays open.
TEST_F(BackKey, ClosesAShownSettingsOrRatingPopupFirst) {
    struct Case {
        std::string name;
        std::function<void(BackKey&)> setUp;  // ends with the popup shown
        const char* popup;
        Names after;
    };
    auto overGameOver = [](const char* button) {
        return [button](BackKey& t) {
            t.Play(GameMode::CLASSIC);
            t.ReachGameOver();
            t.Settle();
            ASSERT_TRUE(t.Tap(button));
        };
    };
    auto overSelection = [](const char* button) {
        return [button](BackKey& t) {
            t.Launch();
            ASSERT_TRUE(t.Tap(button));
        };
    };
    const std::vector<Case> cases = {
        {"settings over GameOver", overGameOver("btnSettings"), "PopupSettings", {"GameOver", "GamePlay"}},
        {"rating over GameOver", overGameOver("btnRate"), "PopupRate", {"GameOver", "GamePlay"}},
        {"leaderboard over GameOver", overGameOver("btnRanks"), "PopupRanks", {"GameOver", "GamePlay"}},
        {"settings over SelectMode", overSelection("BtnSettings"), "PopupSettings", {"SelectMode"}},
        {"rating over SelectMode", overSelection("BtnRate"), "PopupRate", {"SelectMode"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (app) app->Shutdown();
        app.reset();
        c.setUp(*this);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(shown(c.popup));
        Back();
        Frames(1);
        EXPECT_FALSE(shown(c.popup));
        EXPECT_EQ(ShownPopups(), Names{});
        EXPECT_EQ(screens(), c.after);
        EXPECT_FALSE(UIMain::_UImain->_checkSettingIngameover);
        EXPECT_FALSE(eng::host::quitRequested());
        if (c.after.front() == "GameOver") {
            // The next back key is the game-over screen's own again: home, one selection
            // screen and no popup over it. (It comes after the gate the first one closed.)
            Settle();
            Back();
            Frames(1);
            EXPECT_EQ(screens(), Names{"SelectMode"});
            EXPECT_EQ(ShownPopups(), Names{});
            EXPECT_TRUE(sc().FindAllWithTag("gameplay").empty());
        }
    }
}

// The back key is not a tap: a second one 0.1 s after the first acts (the pause screen
// it opened closes again), while a tap 0.1 s after a back key is still refused.
TEST_F(BackKey, ASecondBackKeySoonAfterTheFirstActsButATapDoesNot) {
    Play(GameMode::CLASSIC);
    Settle();
    Back();
    ASSERT_EQ(screens(), (Names{"Paused", "GamePlay"}));
    Frames(6);
    Back();
    Frames(1);
    EXPECT_EQ(screens(), Names{"GamePlay"});
    Seconds(0.5);
    Back();
    ASSERT_EQ(screens(), (Names{"Paused", "GamePlay"}));
    Frames(6);
    ASSERT_TRUE(Tap("BtnPauseHome"));
    Frames(1);
    EXPECT_EQ(screens(), (Names{"Paused", "GamePlay"})) << "a tap right after the back key is refused";
}

// A second tap on the pause screen while it plays its 0.2 s closing animation. RESUME
// does not close the input gate, so a player can reach HOME, RESTART or RESUME again
// within the animation; the screen has left by then and the tap does nothing. (The other
// order cannot be tapped: HOME's back action closes the gate for 0.25 s, longer than the
// animation.)
TEST_F(ShellTest, PauseButtonsDoNothingWhileThePauseScreenCloses) {
    struct Case {
        const char* second;
        int framesBetween;  // after the RESUME tap, before the second press
    };
    const Case cases[] = {{"BtnPauseHome", 0}, {"BtnPauseHome", 9}, {"BtnPauseReset", 0}, {"BtnPauseClose", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.second) + " after " + std::to_string(c.framesBetween) + " frames");
        if (app) app->Shutdown();
        app.reset();
        Play(GameMode::CLASSIC);
        eng::Object* play = stack().PeekWindow();
        GamePlay* game = GamePlay::_gameplay;
        Settle();
        Back();
        Settle();
        ASSERT_EQ(screens(), (Names{"Paused", "GamePlay"}));
        ASSERT_TRUE(Tap("BtnPauseClose"));
        EXPECT_EQ(screens(), Names{"GamePlay"});
        Frames(c.framesBetween);
        ASSERT_TRUE(shown(c.second));  // still on screen, shrinking
        ASSERT_TRUE(Tap(c.second));
        Seconds(0.25);
        EXPECT_EQ(screens(), Names{"GamePlay"});
        EXPECT_EQ(stack().PeekWindow(), play);
        EXPECT_EQ(GamePlay::_gameplay, game);  // not restarted, not closed
        EXPECT_FALSE(shown("Paused"));
        EXPECT_EQ(PausedScreen::instance, nullptr);
        EXPECT_EQ(sc().timeScale(), 1.f);
        // The game goes on: the back key pauses it again, once.
        Settle();
        Back();
        EXPECT_EQ(screens(), (Names{"Paused", "GamePlay"}));
    }
}

// The dump tells what a player sees: the shown objects with their labels, sprites, fills
// and animations, the time scale, the popups with their text, the catalogue and the look
// of the tray's shapes.
TEST_F(ShellTest, TheDumpShowsObjectsPopupsTheCatalogueAndTheTray) {
    Play(GameMode::TIMED);
    nlohmann::json j = nlohmann::json::parse(DumpState(*app));
    EXPECT_EQ(j["timeScale"], 1.0);
    ASSERT_TRUE(j["objects"].contains("btnPause"));
    EXPECT_FALSE(j["objects"].contains("btn-classic")) << "the selection screen is gone";
    for (const auto& [name, o] : j["objects"].items())
        if (o.contains("fill")) {
            EXPECT_GE(o["fill"].get<float>(), 0.f) << name;
            EXPECT_LE(o["fill"].get<float>(), 1.f) << name;
        }
    EXPECT_EQ(j["board"]["cells"][0]["breaking"], false);
    EXPECT_TRUE(j["board"]["cells"][0].contains("anim"));
    ASSERT_FALSE(j["catalogue"].empty());
    EXPECT_EQ(j["catalogue"][0]["position"], 0);
    EXPECT_EQ(j["catalogue"][0]["squares"], nlohmann::json::parse("[[0,0]]")) << "the exchange skill's single square";
    // A new profile has not earned the quest shapes yet.
    ASSERT_GT(j["catalogue"].size(), 26u);
    EXPECT_EQ(j["catalogue"][26]["locked"], true);
    for (const auto& t : j["tray"])
        if (!t.is_null()) {
            EXPECT_EQ(t["tint"].size(), 4u);
            EXPECT_GT(t["scale"].get<float>(), 0.f);
        }

    Back();
    Settle();
    j = nlohmann::json::parse(DumpState(*app));
    ASSERT_TRUE(j["popupText"].contains("Paused")) << j["popups"];
    EXPECT_FALSE(j["popupText"]["Paused"].get<std::string>().empty());
}
