// End of a game through the real play screen on the headless backend: the revive offer
// and its timings, declining it, the game-over screen and its best scores, leaving and
// replaying, pause and quit, and the app going away while the offer is up.
#include "GameFixture.hpp"

#include <fstream>

#include "engine/host.hpp"
#include "engine/prefs.hpp"
#include "engine/trace.hpp"
#include "game/ads/AdmobController.hpp"
#include "game/persist/GameOver.hpp"
#include "game/persist/GamePlayUI.hpp"
#include "game/persist/PopupRive.hpp"
#include "game/persist/profile/GameControllerContent.hpp"
#include "game/shell/stack/StackManager.hpp"
#include "game/shell/UIMain.hpp"

namespace {
eng::Scene& sc() { return eng::Scene::current(); }
bool shown(const std::string& name) { return sc().Find(name) != nullptr; }
}  // namespace

class GameOverTest : public GameFixture {
protected:
    // A running game of `mode` with its tray dealt and checked.
    // The ad network has answered its first requests, so what is loaded when the game ends
    // does not hang on the wall clock.
    void Play(GameMode mode) {
        StartGame(mode);
        Seconds(1.2);
        AdsSettle();
    }
    // The game-over panel grown in and the interstitial that follows it closed, so that
    // taps reach the panel's buttons.
    void GameOverPanelUp() {
        Seconds(0.6);
        ASSERT_TRUE(net().overlayShown()) << "the interstitial follows the game over";
        net().CloseOverlay();
        AdsSettle();
    }
    GamePlayUI& ui() { return *GamePlayUI::_gameplayui; }
    // Fills every empty cell, so that no tray shape fits, and runs the move check.
    void NoMoveLeft() {
        for (Block* b : gp().blockGrid)
            if (!b->isFilled) Fill(b->rowID, b->columnID, 2);
        spawner().CheckOnBoardShapeStatus();
    }
    GameOver* gameOver() {
        eng::Object* o = sc().Find("GameOver");
        return o ? o->Get<GameOver>() : nullptr;
    }
    eng::ads::AdNetwork& net() { return AdManager::_ads->AdmobHandler()->network(); }
    // Lets the ad network's worker deliver what it holds (loads take wall-clock time),
    // then one frame, in which the manager hands the events to the game.
    void AdsSettle() {
        ASSERT_TRUE(net().WaitIdle());
        Frames(1);
    }
    // The ad on screen, by its title: "Test rewarded video" or "Test advert".
    std::string overlayTitle() {
        eng::Object* o = net().overlay();
        eng::Object* t = o ? o->Find("Panel/Title") : nullptr;
        return t ? t->Get<eng::Text>()->text() : "";
    }
    // Out of moves with the offer up and grown in.
    void OfferShown(GameMode mode) {
        Play(mode);
        AdsSettle();
        NoMoveLeft();
        Seconds(0.9);
        ASSERT_TRUE(shown("PopupRive"));
    }
};

TEST_F(GameOverTest, OutOfMovesOffersTheReviveHalfASecondLaterWithTheBannerTextSet) {
    Play(GameMode::CLASSIC);
    NoMoveLeft();
    EXPECT_TRUE(gp()._endgame);
    EXPECT_TRUE(gp()._checkNoTouch2Block);
    EXPECT_EQ(countSound("Nomoremove"), 1);
    Frames(29);
    EXPECT_FALSE(shown("PopupRive"));
    EXPECT_EQ(profile()._ViewWhatvideoRive, 0);
    Frames(1);
    ASSERT_TRUE(shown("PopupRive"));
    EXPECT_EQ(ui().txtAlertText->text(), "OUT OF MOVE");
    EXPECT_FALSE(ui().alertWindow->activeSelf()) << "the banner comes with the wipe, not with the offer";
    auto* pr = ui()._poupRive->Get<PopupRive>();
    EXPECT_EQ(pr->_txtpoupRevie->text(), "No more move!\n Do you want to revive ?");
    EXPECT_EQ(pr->_anim->state(), "Open");
    EXPECT_EQ(profile()._ViewWhatvideoRive, 10);
    EXPECT_EQ(eng::PlayerPrefs::GetInt("_ViewWhatvideoRive"), 10) << "stored at once";
    EXPECT_EQ(filledCount(), 64) << "the board stays until the offer is answered";
}

TEST_F(GameOverTest, DeclineWipesTheBoardUnderTheBannerThenOpensGameOverAndTheInterstitial) {
    Play(GameMode::CLASSIC);
    AdsSettle();  // an interstitial is loaded
    profile().Add_CoinReset(37);
    NoMoveLeft();
    Seconds(0.9);  // offered at 0.5 s, grown in by 0.8 s
    ASSERT_TRUE(Tap("btnNoThanks"));
    EXPECT_FALSE(shown("PopupRive"));
    EXPECT_EQ(sc().timeScale(), 1.f);
    Frames(29);
    EXPECT_FALSE(ui().alertWindow->activeSelf());
    EXPECT_EQ(filledCount(), 64);
    Frames(1);  // 0.5 s after the tap
    EXPECT_TRUE(ui().alertWindow->activeSelf());
    EXPECT_EQ(filledCount(), 0);
    EXPECT_NE(sc().Find("ExplosionBombBlash"), nullptr) << "declining always plays the bomb blast";
    Frames(89);
    EXPECT_TRUE(ui().alertWindow->activeSelf());
    EXPECT_EQ(gameOver(), nullptr);
    Frames(1);  // 1.5 s later
    EXPECT_FALSE(ui().alertWindow->activeSelf());
    ASSERT_NE(gameOver(), nullptr);
    EXPECT_EQ(gameOver()->txtScore->text(), "37");
    EXPECT_EQ(sc().Find("GameOver")->Find("txtReason")->Get<eng::Text>()->text(), "OUT OF MOVES");
    EXPECT_EQ(profile()._ViewWhatvideoRive, 0) << "the game-over screen resets the offer";
    EXPECT_EQ(profile()._Coin, 37) << "the score stays until the screen is left";
    EXPECT_EQ(StackManager::instance->ScreenNames().front(), "GameOver");
    // The interstitial, half a second after the game-over screen.
    ASSERT_TRUE(net().IsInterstitialLoaded());
    Frames(29);
    EXPECT_FALSE(net().overlayShown());
    Frames(1);
    EXPECT_EQ(overlayTitle(), "Test advert");
}

TEST_F(GameOverTest, WatchingTheVideoToTheEndRevivesWithAnEmptyBoardAndTheScoreKept) {
    OfferShown(GameMode::CLASSIC);
    profile().Add_CoinReset(44);
    profile().SetCheckPointLevelBasic(2);
    GamePlay* old = &gp();
    const eng::Ref<GamePlay> oldHandle = old;  // reads null once that screen is gone
    ASSERT_TRUE(net().IsRewardedLoaded());
    ASSERT_TRUE(Tap("btnWatchVideo"));
    EXPECT_EQ(AdmobController::_ad->_plusskill, plusSkill::rive);
    ASSERT_EQ(overlayTitle(), "Test rewarded video");
    Seconds(net().settings().videoSeconds);  // the whole video
    AdsSettle();
    EXPECT_TRUE(ui()._poupRive->Get<PopupRive>()->watchedVideoDone);
    net().CloseOverlay();
    AdsSettle();  // closed: the reward follows 0.3 s later
    EXPECT_FALSE(ui()._poupRive->Get<PopupRive>()->watchedVideoDone);
    Frames(17);
    EXPECT_EQ(&gp(), old);
    Frames(2);  // 0.3 s, then the new screen opens on the next frame
    ASSERT_NE(GamePlay::_gameplay, nullptr);
    // A new play screen (compared by handle: the new one may reuse the old one's address).
    EXPECT_EQ(oldHandle.get(), nullptr);
    EXPECT_EQ(sc().FindAllWithTag("gameplay").size(), 1u);
    EXPECT_FALSE(shown("PopupRive"));
    EXPECT_EQ(sc().timeScale(), 1.f);
    Seconds(1.2);
    EXPECT_EQ(filledCount(), 2) << "an empty board with the two barriers of level 2";
    EXPECT_NE(shapeIn(0), nullptr);
    EXPECT_EQ(profile()._Coin, 44);
    EXPECT_EQ(profile()._txtlevel, 2);
    EXPECT_EQ(profile()._ViewWhatvideoRive, 10);
    // The offer has been made: the next end goes straight to the game-over screen.
    NoMoveLeft();
    Seconds(2.6);
    EXPECT_FALSE(shown("PopupRive"));
    ASSERT_NE(gameOver(), nullptr);
    EXPECT_EQ(gameOver()->txtScore->text(), "44");
    // Home leaves the revived game behind: the revive asked for earlier spares nothing.
    GameOverPanelUp();
    ASSERT_TRUE(Tap("btnHome"));
    Frames(2);
    EXPECT_EQ(gameOver(), nullptr);
    EXPECT_EQ(profile()._Coin, 0);
    EXPECT_EQ(eng::PrefStore(dir.path + "/prefs.sqlite").GetInt("_Coin", -1), 0);
}

TEST_F(GameOverTest, VideoClosedEarlyCountsAsDeclinedOneSecondLaterWithoutExplosion) {
    OfferShown(GameMode::TIMED);
    ASSERT_TRUE(Tap("btnWatchVideo"));
    Seconds(1);
    net().CloseOverlay();
    AdsSettle();
    Frames(59);
    EXPECT_TRUE(shown("PopupRive"));
    Frames(1);
    EXPECT_FALSE(shown("PopupRive"));
    Seconds(0.5);
    EXPECT_TRUE(ui().alertWindow->activeSelf());
    EXPECT_EQ(filledCount(), 0);
    EXPECT_EQ(sc().Find("ExplosionBombBlash"), nullptr);
    Seconds(1.5);
    EXPECT_NE(gameOver(), nullptr);
}

TEST_F(GameOverTest, OfferAlreadyMadeInThisGameGoesStraightToTheGameOverRoutine) {
    Play(GameMode::BLAST);
    profile().Add_ViewWhatvideoRiveBomd(10);
    NoMoveLeft();
    Frames(30);
    EXPECT_FALSE(shown("PopupRive"));
    EXPECT_FALSE(ui().alertWindow->activeSelf());
    Frames(30);  // the routine's own 0.5 s
    EXPECT_TRUE(ui().alertWindow->activeSelf());
    EXPECT_EQ(ui().txtAlertText->text(), "OUT OF MOVE");
    EXPECT_EQ(sc().Find("ExplosionBombBlash"), nullptr) << "no explosion after running out of moves";
    Seconds(1.5);
    ASSERT_NE(gameOver(), nullptr);
}

TEST_F(GameOverTest, NoRescueAllowedOpensGameOverAtOnceWithoutBannerOrWipe) {
    Play(GameMode::CLASSIC);
    gp().MaxAllowedRescuePerGame = 0;
    NoMoveLeft();
    ASSERT_NE(gameOver(), nullptr);
    EXPECT_FALSE(ui().alertWindow->activeSelf());
    EXPECT_EQ(filledCount(), 64);
    EXPECT_EQ(countSound("Nomoremove"), 0);
}

TEST_F(GameOverTest, ASecondGameEndWhileTheOfferIsUpIsIgnored) {
    Play(GameMode::CLASSIC);
    NoMoveLeft();
    Seconds(0.25);
    spawner().CheckOnBoardShapeStatus();
    Seconds(0.5);
    ASSERT_TRUE(shown("PopupRive"));
    Seconds(3);
    EXPECT_TRUE(shown("PopupRive"));
    EXPECT_EQ(gameOver(), nullptr);
    EXPECT_FALSE(ui().alertWindow->activeSelf());
}

// Two drops a few frames apart that both leave no move end the game once: one end line
// in the trace, one out-of-moves sound, one offer.
TEST_F(GameOverTest, TwoChecksThatFindNoMoveEndTheGameOnceWithOneSound) {
    Play(GameMode::CLASSIC);
    const std::string tracePath = dir.path + "/trace.txt";
    std::string err;
    ASSERT_TRUE(eng::trace::Open(tracePath, err)) << err;
    NoMoveLeft();
    Frames(7);  // about 0.1 s later, the second drop's check
    spawner().CheckOnBoardShapeStatus();
    Seconds(1);
    ASSERT_TRUE(shown("PopupRive"));
    EXPECT_EQ(countSound("Nomoremove"), 1);
    eng::trace::Close();
    std::ifstream in(tracePath);
    std::string line;
    int ends = 0, offers = 0;
    while (std::getline(in, line)) {
        ends += line.find(" end ") != std::string::npos;
        offers += line.find(" popup PopupRive") != std::string::npos;
    }
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(offers, 1);
}

// What play leaves floating (a "+N" frozen with the game) is not drawn over the revive
// offer, and is back once the offer has gone.
TEST_F(GameOverTest, NothingFloatsOverTheReviveOffer) {
    Play(GameMode::CLASSIC);
    NoMoveLeft();
    Seconds(0.4);
    ScoreManager::_scoremanager->AddScore(4, true);
    Frames(1);
    eng::Object* plus = sc().Find("ScoreAnim");
    ASSERT_NE(plus, nullptr);
    ASSERT_TRUE(plus->activeInHierarchy()) << "the +4 floats";
    Seconds(0.5);
    ASSERT_TRUE(shown("PopupRive"));
    EXPECT_FALSE(plus->activeInHierarchy()) << "the +4 floats over the offer";
    ASSERT_TRUE(Tap("btnNoThanks"));
    Seconds(2.5);
    ASSERT_NE(gameOver(), nullptr);
    eng::Object* fx = sc().Find("Effects");
    ASSERT_NE(fx, nullptr);
    EXPECT_TRUE(fx->activeInHierarchy()) << "the effects are back once the offer has gone";
}

// Best scores: Time and Blast count a score equal to the stored best (or no best at all)
// as a new record and send it; Level stores silently and never shows the record panel.
struct BestCase {
    const char* name;
    GameMode mode;
    int storedBest;  // -1: no best stored
    int score;
    bool newRecord;
    int bestAfter;
};
void PrintTo(const BestCase& k, std::ostream* os) { *os << k.name; }

class BestScore : public GameOverTest, public ::testing::WithParamInterface<BestCase> {
protected:
    static std::vector<std::pair<std::string, int>> posted;
};
std::vector<std::pair<std::string, int>> BestScore::posted;

TEST_P(BestScore, StoredAndShownByTheRulesOfTheMode) {
    const BestCase k = GetParam();
    const char* key = k.mode == GameMode::TIMED   ? "best_score_survival"
                      : k.mode == GameMode::BLAST ? "best_score_bomb"
                                                  : "score_level_mode";
    Play(k.mode);
    if (k.storedBest >= 0) eng::PlayerPrefs::SetInt(key, k.storedBest);
    else eng::PlayerPrefs::DeleteKey(key);
    if (k.mode == GameMode::TIMED) profile().Add_CoinResettime(k.score);
    else if (k.mode == GameMode::BLAST) profile().Add_CoinResetbomb(k.score);
    else profile().Add_CoinReset(k.score);
    posted.clear();
    auto saved = GameOver::postNewBest;
    GameOver::postNewBest = [](const char* key, int s) { posted.emplace_back(key, s); };
    gp().MaxAllowedRescuePerGame = 0;
    NoMoveLeft();
    GameOver::postNewBest = saved;
    GameOver* go = gameOver();
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->_newRecord->activeSelf(), k.newRecord);
    EXPECT_EQ(go->_MainContent->activeSelf(), !k.newRecord);
    EXPECT_EQ(go->txtScore->text(), std::to_string(k.score));
    EXPECT_EQ(go->txtBestScore->text(), std::to_string(k.bestAfter));
    if (k.newRecord) {
        EXPECT_EQ(go->txtBestScore2->text(), std::to_string(k.score));
    }
    EXPECT_EQ(eng::PlayerPrefs::GetInt(key, -1), k.bestAfter);
    if (k.newRecord) {
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].first, key);
        EXPECT_EQ(posted[0].second, k.score);
    } else {
        EXPECT_TRUE(posted.empty());
    }
    EXPECT_EQ(countSound("NewRecord2") + countSound("newRecord2"), 0) << "sounds go through the audio service";
}

INSTANTIATE_TEST_SUITE_P(Modes, BestScore,
                         ::testing::Values(BestCase{"TimeNoBest", GameMode::TIMED, -1, 40, true, 40},
                                           BestCase{"TimeEqual", GameMode::TIMED, 40, 40, true, 40},
                                           BestCase{"TimeAbove", GameMode::TIMED, 40, 55, true, 55},
                                           BestCase{"TimeBelow", GameMode::TIMED, 41, 40, false, 41},
                                           BestCase{"BlastNoBest", GameMode::BLAST, -1, 0, true, 0},
                                           BestCase{"BlastEqual", GameMode::BLAST, 70, 70, true, 70},
                                           BestCase{"BlastBelow", GameMode::BLAST, 90, 70, false, 90},
                                           BestCase{"LevelEqual", GameMode::CLASSIC, 30, 30, false, 30},
                                           BestCase{"LevelAbove", GameMode::CLASSIC, 30, 31, false, 31},
                                           BestCase{"LevelBelow", GameMode::CLASSIC, 30, 29, false, 30},
                                           BestCase{"LevelNoBest", GameMode::CLASSIC, -1, 12, false, 12}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameOverTest, NewRecordPanelClosesToTheNormalPanel) {
    Play(GameMode::TIMED);
    profile().Add_CoinResettime(5);
    gp().MaxAllowedRescuePerGame = 0;
    NoMoveLeft();
    ASSERT_NE(gameOver(), nullptr);
    ASSERT_TRUE(gameOver()->_newRecord->activeSelf());
    GameOverPanelUp();
    ASSERT_TRUE(Tap("btnNewRecordOk"));
    EXPECT_TRUE(gameOver()->_MainContent->activeSelf());
    EXPECT_FALSE(gameOver()->_newRecord->activeSelf());
}

TEST_F(GameOverTest, ReplayStartsAFreshGameOfTheSameMode) {
    Play(GameMode::BLAST);
    profile().Add_CoinResetbomb(25);
    gp().MaxAllowedRescuePerGame = 0;
    NoMoveLeft();
    ASSERT_NE(gameOver(), nullptr);
    GamePlay* old = &gp();
    ASSERT_NE(UIMain::_UImain, nullptr);
    UIMain::_UImain->_dksdSkillBomb = 1;  // three uses spent in the lost game
    ASSERT_TRUE(Tap("btnReplay"));
    Frames(2);
    EXPECT_EQ(UIMain::_UImain->_dksdSkillBomb, 4) << "a new game gives every skill four uses";
    EXPECT_EQ(gameOver(), nullptr);
    ASSERT_NE(GamePlay::_gameplay, nullptr);
    EXPECT_NE(GamePlay::_gameplay, old);
    EXPECT_EQ(GameController::gameMode, GameMode::BLAST);
    EXPECT_EQ(profile()._CoinBomb, 0);
    EXPECT_EQ(sc().FindAllWithTag("gameplay").size(), 1u);
    Seconds(1);
    EXPECT_EQ(filledCount(), 0);
    EXPECT_NE(shapeIn(0), nullptr);
    EXPECT_FALSE(gp()._checkNoTouch2Block);
}

TEST_F(GameOverTest, HomeLeavesThePlayScreenAndDiscardsTheGame) {
    Play(GameMode::CLASSIC);
    profile().Add_Checkpoint(3);
    profile().SetCheckPointLevelBasic(5);
    profile().Add_CoinReset(12);
    gp().MaxAllowedRescuePerGame = 0;
    NoMoveLeft();
    ASSERT_NE(gameOver(), nullptr);
    GameOverPanelUp();
    ASSERT_TRUE(Tap("btnHome"));
    Frames(2);
    EXPECT_EQ(gameOver(), nullptr);
    EXPECT_TRUE(sc().FindAllWithTag("gameplay").empty());
    EXPECT_EQ(GamePlay::_gameplay, nullptr);
    EXPECT_EQ(profile()._Coin, 0);
    EXPECT_EQ(profile()._txtlevel, 3) << "back to the check point";
    EXPECT_TRUE(shown("SelectMode"));
}

// The app going to the background, or quitting, while the revive offer is up discards the
// game, and the offer with it (the next game of the mode may offer again), unless the
// reward last asked for is the revive itself.
struct LeaveCase {
    const char* name;
    GameMode mode;
    bool quit;  // else to the background and back
    bool reviveAsked;
};
void PrintTo(const LeaveCase& k, std::ostream* os) { *os << k.name; }

class LeaveDuringOffer : public GameOverTest, public ::testing::WithParamInterface<LeaveCase> {
protected:
    int& score() {
        auto& p = profile();
        return GetParam().mode == GameMode::TIMED   ? p._CoinTime
               : GetParam().mode == GameMode::BLAST ? p._CoinBomb
                                                    : p._Coin;
    }
    int& offerFlag() {
        auto& p = profile();
        return GetParam().mode == GameMode::TIMED   ? p._ViewWhatvideoRiveTime
               : GetParam().mode == GameMode::BLAST ? p._ViewWhatvideoRiveBomb
                                                    : p._ViewWhatvideoRive;
    }
};

TEST_P(LeaveDuringOffer, DiscardsTheGameAndItsOfferUnlessTheReviveWasAskedFor) {
    const LeaveCase k = GetParam();
    Play(k.mode);
    if (k.mode == GameMode::TIMED) profile().Add_CoinResettime(9);
    else if (k.mode == GameMode::BLAST) profile().Add_CoinResetbomb(9);
    else profile().Add_CoinReset(9);
    NoMoveLeft();
    Seconds(0.5);
    ASSERT_TRUE(shown("PopupRive"));
    ASSERT_EQ(offerFlag(), 10);
    if (k.reviveAsked) AdmobController::_ad->_plusskill = plusSkill::rive;
    if (k.quit) sc().SendApplicationQuit();
    else sc().SendApplicationPause(true);
    EXPECT_EQ(score(), k.reviveAsked ? 9 : 0);
    EXPECT_EQ(offerFlag(), k.reviveAsked ? 10 : 0) << "the discarded game's offer goes with it";
    if (k.mode == GameMode::TIMED) {
        EXPECT_EQ(profile()._timeSur, 60.f);
    }
    // On disk, not only in memory: the next start offers the revive again.
    const char* key = k.mode == GameMode::TIMED   ? GameControllerContent::WATCHVIDEOTIME_GAME
                      : k.mode == GameMode::BLAST ? GameControllerContent::WATCHVIDEOBOMB_GAME
                                                  : GameControllerContent::WATCHVIDEOREVI_GAME;
    EXPECT_EQ(eng::PrefStore(dir.path + "/prefs.sqlite").GetInt(key, -1), k.reviveAsked ? 10 : 0);
    if (k.quit) return;
    sc().SendApplicationPause(false);  // back: the offer counts as declined
    EXPECT_FALSE(shown("PopupRive"));
    Seconds(2);
    EXPECT_NE(gameOver(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Table, LeaveDuringOffer,
                         ::testing::Values(LeaveCase{"TimeToTheBackground", GameMode::TIMED, false, false},
                                           LeaveCase{"LevelToTheBackground", GameMode::CLASSIC, false, false},
                                           LeaveCase{"BlastQuits", GameMode::BLAST, true, false},
                                           LeaveCase{"TimeQuits", GameMode::TIMED, true, false},
                                           LeaveCase{"ReviveAskedKeepsTheGame", GameMode::TIMED, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameOverTest, PauseIsRefusedOnceTheGameEndsAndWhileABombIsAtZero) {
    Play(GameMode::BLAST);
    gp()._NomovePauseBlast = true;
    ASSERT_TRUE(Tap("btnPause"));
    EXPECT_FALSE(shown("Paused"));
    gp()._NomovePauseBlast = false;
    gp()._checkNoTouch2Block = true;
    ASSERT_TRUE(Tap("btnPause"));
    EXPECT_FALSE(shown("Paused"));
    gp()._checkNoTouch2Block = false;
    ASSERT_TRUE(Tap("btnPause"));
    EXPECT_TRUE(shown("Paused"));
}

TEST_F(GameOverTest, TimeModePausesOnlyWithMoreThanTwoSecondsLeft) {
    Play(GameMode::TIMED);
    profile().Add_Timesur60(2.0f);
    ASSERT_TRUE(Tap("btnPause"));
    EXPECT_FALSE(shown("Paused"));
    profile().Add_Timesur60(2.1f);
    ASSERT_TRUE(Tap("btnPause"));
    EXPECT_TRUE(shown("Paused"));
}

TEST_F(GameOverTest, QuitClosesThePlayScreen) {
    Play(GameMode::CLASSIC);
    ASSERT_TRUE(Tap("btnQuit"));
    Frames(2);
    EXPECT_TRUE(sc().FindAllWithTag("gameplay").empty());
    EXPECT_EQ(GamePlay::_gameplay, nullptr);
    EXPECT_TRUE(shown("SelectMode")) << "not left on an empty screen";
}

// The tall layout starts at a height of exactly 1.87 times the width.
TEST_F(GameOverTest, TallScreensMoveTheTrayAndTheBottomBarToTheirAnchors) {
    Play(GameMode::BLAST);
    for (auto [h, tall] : {std::pair{1869, false}, std::pair{1870, true}}) {
        eng::host::setScreen({1000, h});
        gp().MaxAllowedRescuePerGame = 0;
        NoMoveLeft();
        GameOverPanelUp();
        ASSERT_TRUE(Tap("btnReplay"));
        Frames(3);
        GamePlayUI& u = ui();
        const float trayY = u._BlockShapePanel->worldPosition().y;
        EXPECT_EQ(trayY == u._posBottom->worldPosition().y, tall) << h;
        EXPECT_EQ(u._Bottom->worldPosition().y == u._posBottomSkill->worldPosition().y, tall) << h;
    }
}
