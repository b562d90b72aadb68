// The skills bar on the headless clock, through taps into the real play screen: the tap
// rule of each skill (locked, no charges, first use, use, used up after four, the touch
// lock), what each skill does to the tray, the board and the countdown, the unlocks by
// level, the shop's purchases with stars and by rewarded video in both orders of the
// network's notices, every reward kind of the dispatch, and the ad script lines of the
// executable.
#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/ads.hpp"
#include "engine/sdl/SdlWindow.hpp"
#include "engine/strings.hpp"
#include "engine/synth.hpp"
#include "engine/trace.hpp"
#include "game/ads/AdmobController.hpp"
#include "game/persist/GamePlayUI.hpp"
#include "game/progress/SkillPopups.hpp"
#include "game/progress/Slskill.hpp"
#include "game/rules/Timer.hpp"
#include "game/scene/Palette.hpp"
#include "game/scene/SceneData.hpp"
#include "game/scene/ShellScreens.hpp"
#include "game/shell/stack/StackManager.hpp"
#include "game/shell/UIMain.hpp"
#include "tests/GameFixture.hpp"
#include "tests/RunCommand.hpp"

namespace {
// Asks for the current scene at each call rather than keeping a reference, because a test can
// bring one game down and start another (see the two-mode loop below).
eng::Scene& sc() { return eng::Scene::current(); }

// Reads the whole file in one go. A file that can't be opened gives an empty string and no error,
// so a missing trace looks like a trace without events.
std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The default branch answers for the bomb and also for every kind that is not a skill (rive, the
// quest kinds), so pass one of the four skills.
const char* buttonOf(plusSkill k) {
    switch (k) {
        case plusSkill::exchange: return "BtnSkillExchange";
        case plusSkill::time: return "BtnSkillTime";
        case plusSkill::rota: return "BtnSkillRota";
        default: return "BtnSkillBomb";
    }
}
// The same mapping for the shop's buy buttons, with the same catch-all for the bomb.
const char* buyButtonOf(plusSkill k) {
    switch (k) {
        case plusSkill::exchange: return "BtnBuyExchange";
        case plusSkill::time: return "BtnBuyTime";
        case plusSkill::rota: return "BtnBuyRota";
        default: return "BtnBuyBomb";
    }
}
// A reference into the bar's own per-game counter, taken through an unchecked pointer, so k must
// be a kind that has a counter. The cases below show it starting at 4 in a new game and dropping
// by one with each use.
int& usesLeft(plusSkill k) { return *Slskill::usesLeft(k); }

// What a rewarded video grants on the quest side, as the quest list would receive it.
std::vector<plusSkill>& questGrants() {
    // Static because the hook that fills it is a captureless lambda behind a plain function
    // pointer and has no other place to write. It outlives a single test, so RewardKind empties it
    // in SetUp.
    static std::vector<plusSkill> g;
    return g;
}
}  // namespace

// Common ground of the skill tests: it keeps a trace file open for the whole game and reads it
// back to learn what happened and when. A test calls Start once its stored keys are chosen. The
// helpers that reach the bar, the network or the pending kind need a started game, since they
// dereference the game's static pointers.
class SkillsTest : public GameFixture {
protected:
    std::string tracePath() { return dir.path + "/trace.txt"; }
    void SetUp() override {
        std::string err;
        // A fatal failure here makes the test framework skip the test body, so no test runs
        // without its trace.
        ASSERT_TRUE(eng::trace::Open(tracePath(), err)) << err;
    }
    void TearDown() override {
        // Some tests register a listener that lives on the stack of the test body, which is gone
        // by now. Dropping it before the game comes down keeps the game from calling a dead
        // object. The null check covers a test that failed before the game had started.
        if (AdManager::_ads) AdManager::_ads->unregisterAdmobListener("rewarded_vd");
        GameFixture::TearDown();
        // Closed after the game's own teardown, so that the trace is still open for whatever the
        // game writes while it comes down.
        eng::trace::Close();
    }
    // Starts `mode` with these store keys set first (a returning player).
    void Start(GameMode mode, const std::map<std::string, int>& keys, float timeLeft = 0) {
        {
            // The game reads its profile from this store, so the keys must be saved first. The
            // inner scope destroys this store object before StartGame runs. A timeLeft of 0 means
            // that the time key is left unset, not that it is stored as zero.
            eng::PrefStore pre(dir.path + "/prefs.sqlite");
            for (const auto& [k, v] : keys) pre.SetInt(k, v);
            if (timeLeft > 0) pre.SetFloat("_timeSur", timeLeft);
            pre.Save();
        }
        StartGame(mode);
    }
    // The trace's lines of one event, without their times.
    std::vector<std::string> events(const std::string& name) {
        // A trace line is a time, a space, the event name, a space and its details. The name is
        // compared together with its following space, so "ad" does not match a longer name that
        // begins with it, and an event without details is not found. The file is read while the
        // trace is still open, so lines have to reach the disk as they are written.
        std::vector<std::string> out;
        std::istringstream in(slurp(tracePath()));
        std::string l;
        while (std::getline(in, l)) {
            auto sp = l.find(' ');
            if (l.compare(sp + 1, name.size() + 1, name + " ") == 0) out.push_back(l.substr(sp + 1));
        }
        return out;
    }
    // The times of one exact trace line.
    std::vector<std::string> timesOf(const std::string& line) {
        // The whole text after the time must match, unlike in events(). Times come back as the
        // text that was printed, so two equal lists mean that the two lines carry the same printed
        // moments.
        std::vector<std::string> out;
        std::istringstream in(slurp(tracePath()));
        std::string l;
        while (std::getline(in, l)) {
            auto sp = l.find(' ');
            if (l.substr(sp + 1) == line) out.push_back(l.substr(0, sp));
        }
        return out;
    }
    std::vector<std::string> popups() { return ShownPopups(); }
    bool shown(const std::string& popup) {
        auto p = popups();
        return std::find(p.begin(), p.end(), popup) != p.end();
    }
    Slskill& bar() { return *Slskill::_skill; }
    std::string label(plusSkill k) { return bar().LabelOf(k)->text(); }
    // False both for a stopped countdown and for a game without a Timer, so a false result tells
    // something only in Time mode. That is why the other modes' cases carry -1.
    bool countdownRunning() { return Timer::_time && Timer::_time->ticking(); }
    plusSkill pending() { return AdmobController::_ad->_plusskill; }
    eng::ads::AdNetwork& net() { return AdManager::_ads->AdmobHandler()->network(); }
    // Fills a 3x3 block round (r, c) and blasts it with the armed bomb, through a tap on
    // the cell.
    void blastAt(int r, int c) {
        // The cell needs a neighbour on each side, because the loops fill from r - 1 to r + 1 and
        // from c - 1 to c + 1 without looking at the board's edge. The bomb must be armed before
        // the call.
        for (int dr = -1; dr <= 1; ++dr)
            for (int dc = -1; dc <= 1; ++dc) Fill(r + dr, c + dc);
        // A fatal assertion in a helper leaves the helper but not the calling test, which goes on
        // to its next line.
        ASSERT_TRUE(Tap("Block-" + std::to_string(r) + "-" + std::to_string(c)));
        Frames(2);
    }
    // Uses a skill n times through its button (the bomb blasts a cell after each arming).
    void useTimes(plusSkill k, int n) {
        // Needs at least n charges and the first-use flag already set; otherwise a tap opens a
        // popup instead of using the skill.
        for (int i = 0; i < n; ++i) {
            ASSERT_TRUE(Tap(buttonOf(k)));
            Frames(2);
            // Without the blast the bomb would stay armed, and the next tap on its button would
            // take neither a charge nor a use, so n uses would never be reached.
            if (k == plusSkill::bomb) blastAt(3, 3);
            // Half a second outlasts the 0.2 s move check and the 0.3 s slide of a newly dealt
            // tray, so one use is over before the next begins.
            Seconds(0.5);
        }
    }
};

// ---------------------------------------------------------------- the tap rule -------

struct TapCase {
    const char* name;
    GameMode mode;
    plusSkill kind;
    int charges, firstUse;
    bool unlocked;   // the exchange and bomb locks are off
    int usesBefore;  // uses in this game before the tap
    bool touchLock;
    bool armedFirst;  // the bomb is armed (by a use) before the tap
    // Expected:
    const char* popup;  // "" none
    int chargesAfter, firstUseAfter, usesLeftAfter;
    bool used;  // the skill acted ("skill KIND" in the trace)
    float timeScale;
    int countdown;  // Time mode: 1 running, 0 stopped; -1 not looked at
};
// The test framework finds this by argument lookup and prints the case's name in a failure instead
// of the raw bytes of the struct.
void PrintTo(const TapCase& c, std::ostream* os) { *os << c.name; }

class SkillTap : public SkillsTest, public ::testing::WithParamInterface<TapCase> {};

TEST_P(SkillTap, TheTapFollowsTheRule) {
    const TapCase& c = GetParam();
    static const char* const kChargeKeys[4] = {"_raplace", "_skilltime", "_skillrota", "_skillbomb"};
    static const char* const kFirstKeys[4] = {"_Firstraplace", "_Firsttime", "_Firstrota", "_Firstbomb"};
    const int i = static_cast<int>(c.kind);
    Start(c.mode,
          {{kChargeKeys[i], c.charges},
           {kFirstKeys[i], c.firstUse},
           {"_unlockSkill", c.unlocked ? 2 : 0},
           {"_unlockSkill2", c.unlocked ? 3 : 0},
           {"_levelt", 3}},
          40);
    Seconds(1.6);  // the labels and the unlocks
    ASSERT_NE(Slskill::_skill, nullptr);
    useTimes(c.kind, c.usesBefore);
    if (c.armedFirst) {
        ASSERT_TRUE(Tap(buttonOf(c.kind)));
        Frames(2);
        ASSERT_TRUE(gp()._sdBomb);
    }
    const int chargesBefore = skills::Charges(c.kind);
    const int usedBefore = static_cast<int>(events("skill").size());
    AdmobController::_ad->_plusskill = plusSkill::rive;
    if (c.touchLock) gp()._checkNoTouch2Block = true;

    ASSERT_TRUE(Tap(buttonOf(c.kind)));
    Frames(1);

    const std::vector<std::string> want = *c.popup ? std::vector<std::string>{c.popup} : std::vector<std::string>{};
    EXPECT_EQ(popups(), want);
    EXPECT_EQ(skills::Charges(c.kind), c.chargesAfter);
    EXPECT_EQ(skills::FirstUseFlag(c.kind), c.firstUseAfter);
    EXPECT_EQ(usesLeft(c.kind), c.usesLeftAfter);
    EXPECT_EQ(static_cast<int>(events("skill").size()) - usedBefore, c.used ? 1 : 0);
    EXPECT_EQ(sc().timeScale(), c.timeScale);
    // Under the touch lock (and on an armed bomb) the tap leaves the pending kind alone;
    // otherwise it names the skill, whatever the outcome.
    const bool ignored = c.touchLock || c.armedFirst;
    EXPECT_EQ(pending(), ignored ? plusSkill::rive : c.kind);
    if (c.countdown >= 0) {
        EXPECT_EQ(countdownRunning(), c.countdown == 1);
    }
    // The label: the count, or "+" at none.
    if (std::string(c.popup) != "PopupSkillLocked" && !c.touchLock) {
        const int n = skills::Charges(c.kind);
        // An armed bomb's badge shows its target instead.
        const std::string want = c.kind == plusSkill::bomb && gp()._sdBomb ? "\u25CE"
                                 : n <= 0                                  ? "+"
                                                                           : std::to_string(n);
        EXPECT_EQ(label(c.kind), want);
    }
    if (c.armedFirst) {
        EXPECT_EQ(chargesBefore, c.chargesAfter) << "an armed bomb takes no second charge";
    }
}

using GM = GameMode;
using PS = plusSkill;
INSTANTIATE_TEST_SUITE_P(
    Skills, SkillTap,
    ::testing::Values(
        // name, mode, kind, charges, first, unlocked, usesBefore, lock, armed | popup, charges, first, uses, used,
        // scale, countdown
        TapCase{"ExchangeLocked", GM::BLAST, PS::exchange, 2, 1, false, 0, false, false, "PopupSkillLocked", 2, 1, 4,
                false, 1, -1},
        TapCase{"ExchangeNoCharges", GM::BLAST, PS::exchange, 0, 0, true, 0, false, false, "PopupSkillShop", 0, 0, 4,
                false, 1, -1},
        TapCase{"ExchangeFirstUse", GM::BLAST, PS::exchange, 2, 0, true, 0, false, false, "PopupSkillFirstUse", 2, 1, 4,
                false, 0, -1},
        TapCase{"ExchangeUse", GM::BLAST, PS::exchange, 2, 1, true, 0, false, false, "", 1, 1, 3, true, 1, -1},
        TapCase{"ExchangeLastCharge", GM::CLASSIC, PS::exchange, 1, 1, true, 0, false, false, "", 0, 1, 3, true, 1, -1},
        TapCase{"ExchangeUsedUp", GM::BLAST, PS::exchange, 6, 1, true, 4, false, false, "PopupSkillUsedUp", 2, 1, 0,
                false, 1, -1},
        TapCase{"ExchangeTouchLock", GM::BLAST, PS::exchange, 2, 1, true, 0, true, false, "", 2, 1, 4, false, 1, -1},
        TapCase{"ExchangeLockedTouchLock", GM::BLAST, PS::exchange, 2, 1, false, 0, true, false, "", 2, 1, 4, false, 1,
                -1},
        TapCase{"TimeNoCharges", GM::TIMED, PS::time, 0, 1, true, 0, false, false, "PopupSkillShop", 0, 1, 4, false, 1,
                0},
        TapCase{"TimeFirstUse", GM::TIMED, PS::time, 3, 0, true, 0, false, false, "PopupSkillFirstUse", 3, 1, 4, false,
                1, 0},
        TapCase{"TimeUse", GM::TIMED, PS::time, 3, 1, true, 0, false, false, "", 2, 1, 3, true, 1, 1},
        TapCase{"TimeUsedUp", GM::TIMED, PS::time, 5, 1, true, 4, false, false, "PopupSkillUsedUp", 1, 1, 0, false, 1,
                1},
        TapCase{"TimeTouchLock", GM::TIMED, PS::time, 3, 1, true, 0, true, false, "", 3, 1, 4, false, 1, 1},
        TapCase{"RotaNoCharges", GM::CLASSIC, PS::rota, 0, 0, true, 0, false, false, "PopupSkillShop", 0, 0, 4, false,
                1, -1},
        TapCase{"RotaFirstUse", GM::CLASSIC, PS::rota, 1, 0, true, 0, false, false, "PopupSkillFirstUse", 1, 1, 4,
                false, 1, -1},
        TapCase{"RotaFirstUseTime", GM::TIMED, PS::rota, 1, 0, true, 0, false, false, "PopupSkillFirstUse", 1, 1, 4,
                false, 1, 0},
        TapCase{"RotaUse", GM::CLASSIC, PS::rota, 3, 1, true, 0, false, false, "", 2, 1, 3, true, 1, -1},
        TapCase{"RotaUsedUp", GM::CLASSIC, PS::rota, 9, 1, true, 4, false, false, "PopupSkillUsedUp", 5, 1, 0, false, 1,
                -1},
        TapCase{"RotaTouchLock", GM::CLASSIC, PS::rota, 3, 1, true, 0, true, false, "", 3, 1, 4, false, 1, -1},
        TapCase{"BombLockedTime", GM::TIMED, PS::bomb, 2, 1, false, 0, false, false, "PopupSkillLocked", 2, 1, 4, false,
                1, 0},
        TapCase{"BombLocked", GM::BLAST, PS::bomb, 2, 1, false, 0, false, false, "PopupSkillLocked", 2, 1, 4, false, 1,
                -1},
        TapCase{"BombNoCharges", GM::BLAST, PS::bomb, 0, 0, true, 0, false, false, "PopupSkillShop", 0, 0, 4, false, 1,
                -1},
        TapCase{"BombFirstUse", GM::BLAST, PS::bomb, 2, 0, true, 0, false, false, "PopupSkillFirstUse", 2, 1, 4, false,
                1, -1},
        TapCase{"BombUse", GM::BLAST, PS::bomb, 2, 1, true, 0, false, false, "", 1, 1, 3, true, 1, -1},
        TapCase{"BombArmedAgain", GM::BLAST, PS::bomb, 2, 1, true, 0, false, true, "", 1, 1, 3, false, 1, -1},
        TapCase{"BombUsedUp", GM::BLAST, PS::bomb, 5, 1, true, 4, false, false, "PopupSkillUsedUp", 1, 1, 0, false, 1,
                -1},
        TapCase{"BombTouchLock", GM::BLAST, PS::bomb, 2, 1, true, 0, true, false, "", 2, 1, 4, false, 1, -1}),
    [](const auto& i) { return std::string(i.param.name); });

// The time skill's first-use popup stops the countdown; the exchange's stops the whole
// game instead (time scale 0) and its closing gives it back in every mode.
TEST_F(SkillsTest, ClosingAFirstUsePopupLetsTheGameRunAgain) {
    for (GameMode mode : {GameMode::TIMED, GameMode::CLASSIC}) {
        SCOPED_TRACE(GameModeName(mode));
        if (app) TearDown(), SetUp();
        Start(mode, {{"_raplace", 1}, {"_Firstraplace", 0}, {"_skilltime", 1}, {"_Firsttime", 0}, {"_unlockSkill", 2}},
              40);
        Seconds(1.6);
        ASSERT_TRUE(Tap("BtnSkill" + std::string(mode == GameMode::TIMED ? "Time" : "Exchange")));
        Frames(1);
        EXPECT_EQ(popups(), std::vector<std::string>{"PopupSkillFirstUse"});
        if (mode == GameMode::TIMED) {
            EXPECT_FALSE(countdownRunning());
            EXPECT_TRUE(Timer::_time->_runTime);
            EXPECT_TRUE(sc().Find("txtTimeGameover")) << "the still seconds are on view";
        } else {
            EXPECT_EQ(sc().timeScale(), 0.f);
        }
        ASSERT_TRUE(Tap("BtnFirstUseClose"));
        Frames(1);
        EXPECT_TRUE(popups().empty());
        EXPECT_EQ(sc().timeScale(), 1.f);
        if (mode == GameMode::TIMED) {
            EXPECT_TRUE(countdownRunning());
            EXPECT_FALSE(Timer::_time->_runTime);
            EXPECT_TRUE(sc().Find("txtTime"));
            EXPECT_FALSE(sc().Find("txtTimeGameover"));
        }
    }
}

// The used-up popup does not touch the countdown, and its button only hides it.
TEST_F(SkillsTest, TheUsedUpPopupLeavesTheCountdownRunning) {
    // Nine charges leave five after the four uses, so the popup comes from the spent uses and not
    // from an empty stock, which would open the shop.
    Start(GameMode::TIMED, {{"_skilltime", 9}, {"_Firsttime", 1}}, 30);
    Seconds(1.6);
    useTimes(plusSkill::time, 4);
    ASSERT_TRUE(Tap("BtnSkillTime"));
    Frames(1);
    EXPECT_EQ(popups(), std::vector<std::string>{"PopupSkillUsedUp"});
    EXPECT_TRUE(countdownRunning());
    EXPECT_EQ(usesLeft(plusSkill::rota), 4) << "other skills keep their uses";
    ASSERT_TRUE(Tap("BtnUsedUpClose"));
    Frames(1);
    EXPECT_TRUE(popups().empty());
    EXPECT_TRUE(countdownRunning());
}

// A game that ends while the shop is up shows its revive offer in front of the shop,
// and the offer's buttons answer.
TEST_F(SkillsTest, TheReviveOfferComesInFrontOfASkillPopup) {
    // With no rotate charge the tap opens the shop, which is then on view when the offer arrives.
    Start(GameMode::CLASSIC, {{"_skillrota", 0}});
    Seconds(1.6);
    ASSERT_TRUE(Tap("BtnSkillRota"));
    ASSERT_TRUE(shown("PopupSkillShop"));
    // Raises the offer directly, without playing the board to its end; the case is about which of
    // the two popups lies in front.
    GamePlayUI::_gameplayui->ShowRescue(GameOverReason::OUT_OF_MOVES);
    Seconds(0.6);
    eng::Object* offer = GamePlayUI::_gameplayui->_poupRive;
    ASSERT_TRUE(offer->activeInHierarchy());
    // The later sibling is drawn over the earlier one and gets the tap first. The comparison means
    // something as long as both hang under the same parent.
    EXPECT_GT(offer->siblingIndex(), sc().Find("PopupSkillShop")->siblingIndex());
    ASSERT_TRUE(Tap("btnNoThanks"));
    EXPECT_FALSE(offer->activeInHierarchy()) << "the tap reached the offer, not the shop";
}

// ---------------------------------------------------------------- the effects --------

// Exchange: three copies of the catalogue's first shape, three ids off the pool, sliding
// in from the right over 0.3 s; the move check 0.2 s later.
TEST_F(SkillsTest, ExchangeDealsThreeSinglesAndChecksTheTray) {
    Start(GameMode::CLASSIC, {{"_raplace", 2}, {"_Firstraplace", 1}, {"_unlockSkill", 2}});
    Seconds(1.6);
    const size_t pool = spawner().shapeBlockProbabilityPool.size();
    // The size is unsigned, so with fewer than three ids the pool - 3 below would wrap to a huge
    // number.
    ASSERT_GE(pool, 3u);
    // Read from the catalogue rather than written as a number, so the test follows a change of the
    // shape data.
    const int first = SceneData::current().catalogue.ShapeBlocks.front().BlockID;
    ASSERT_TRUE(Tap("BtnSkillExchange"));
    for (int slot = 0; slot < 3; ++slot) {
        ASSERT_NE(shapeIn(slot), nullptr);
        EXPECT_EQ(shapeIn(slot)->ShapeID, first);
    }
    EXPECT_EQ(spawner().shapeBlockProbabilityPool.size(), pool - 3);
    EXPECT_TRUE(spawner().IsInvoking("CheckOnBoardShapeStatus"));
    // A frame is 1/60 s, so 0.2 s is 12 frames: the check must still be waiting after 11 and be
    // done after one more.
    Frames(11);
    EXPECT_TRUE(spawner().IsInvoking("CheckOnBoardShapeStatus"));
    Frames(1);
    EXPECT_FALSE(spawner().IsInvoking("CheckOnBoardShapeStatus")) << "0.2 s after the skill";
    // 12 + 6 = 18 frames, which is 0.3 s from the tap and the end of the slide. The third slot is
    // measured.
    Frames(6);
    EXPECT_NEAR(shapeIn(2)->object().localPosition().x, 0.f, 1e-3f) << "in place 0.3 s after the skill";
    EXPECT_EQ(events("skill"), std::vector<std::string>{"skill exchange"});
    EXPECT_EQ(label(plusSkill::exchange), "1");
}

// Rotate: the pool's next three shapes replace the tray.
TEST_F(SkillsTest, RotateDealsTheNextThreeShapesOfThePool) {
    Start(GameMode::CLASSIC, {{"_skillrota", 1}, {"_Firstrota", 1}});
    Seconds(1.6);
    // Copied before the tap, because the deal takes these ids off the front of the pool. The pool
    // must hold at least three.
    std::vector<int> next(spawner().shapeBlockProbabilityPool.begin(), spawner().shapeBlockProbabilityPool.begin() + 3);
    ASSERT_TRUE(Tap("BtnSkillRota"));
    for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(shapeIn(slot)->ShapeID, next[static_cast<size_t>(slot)]);
    EXPECT_EQ(label(plusSkill::rota), "+") << "the last charge used";
}

// Time: 20 s at the tap, before the token lands; the token adds nothing.
TEST_F(SkillsTest, TimeAddsTwentySecondsAtTheTapAndItsTokenNothingMore) {
    Start(GameMode::TIMED, {{"_skilltime", 2}, {"_Firsttime", 1}}, 30);
    Seconds(1.6);
    const float before = profile()._timeSur;
    ASSERT_TRUE(Tap("BtnSkillTime"));
    // The tolerance leaves room for the little time the countdown itself may use up around the
    // tap.
    EXPECT_NEAR(profile()._timeSur, before + 20, 0.15f);
    // Equal time stamps show that the seconds are added with the use itself and not when the token
    // lands.
    EXPECT_EQ(timesOf("skill time"), timesOf("time +20"));
    // Needed beside the comparison above, since two empty lists would be equal too.
    ASSERT_EQ(timesOf("time +20").size(), 1u);
    ASSERT_NE(sc().Find("TimeFly"), nullptr) << "the token flies from the button";
    // Long enough for the token to arrive and vanish, so that a second "time" line written on its
    // arrival would be caught below.
    Seconds(3);
    EXPECT_EQ(sc().Find("TimeFly"), nullptr);
    EXPECT_EQ(events("time").size(), 1u) << "no time on the token's arrival";
    EXPECT_TRUE(countdownRunning());
}

// Bomb: armed by the button (it glows), a second tap takes nothing; a tap on an empty
// cell keeps it waiting; the tapped cell's 3x3 goes and the button rests.
TEST_F(SkillsTest, BombArmsOnceAndBlastsTheTappedCellsThreeByThree) {
    Start(GameMode::BLAST, {{"_skillbomb", 3}, {"_Firstbomb", 1}, {"_unlockSkill2", 3}});
    Seconds(1.6);
    ASSERT_TRUE(Tap("BtnSkillBomb"));
    EXPECT_TRUE(gp()._sdBomb);
    EXPECT_EQ(bar().btnBombAnim->state(), "BorderAnimaton");
    // Armed: the badge shows a target, not the count, and a wash breathes over the board.
    Frames(2);
    EXPECT_EQ(label(plusSkill::bomb), "\u25CE");
    EXPECT_NE(sc().Find("BombArmedWash"), nullptr) << "the wash over the board";
    ASSERT_TRUE(Tap("BtnSkillBomb"));
    EXPECT_EQ(skills::Charges(plusSkill::bomb), 2);
    EXPECT_EQ(usesLeft(plusSkill::bomb), 3);
    ASSERT_TRUE(Tap("Block-6-6"));
    EXPECT_TRUE(gp()._sdBomb) << "an empty cell: still armed";
    for (int r = 1; r <= 5; ++r)
        for (int c = 1; c <= 5; ++c) Fill(r, c);
    ASSERT_TRUE(Tap("Block-3-3"));
    EXPECT_FALSE(gp()._sdBomb);
    EXPECT_EQ(bar().btnBombAnim->state(), "Default");
    Frames(1);
    EXPECT_EQ(label(plusSkill::bomb), "2") << "the count again once it has gone off";
    EXPECT_EQ(sc().Find("BombArmedWash"), nullptr) << "the wash has gone";
    for (int r = 1; r <= 5; ++r)
        for (int c = 1; c <= 5; ++c)
            EXPECT_EQ(cell(r, c)->isFilled, std::abs(r - 3) > 1 || std::abs(c - 3) > 1) << r << "," << c;
    EXPECT_EQ(events("skill"), std::vector<std::string>{"skill bomb"});
}

// ---------------------------------------------------------------- unlocks ------------

struct UnlockCase {
    const char* name;
    int level, unlockSkill, unlockSkill2;
    bool popup;
    int unlockAfter, unlock2After, exchangeCharges, bombCharges;
    bool exchangeLock, bombLock;  // the lock overlays on view after the routine
    const char* picture;          // the skill-received picture from its first frame on
};
void PrintTo(const UnlockCase& c, std::ostream* os) { *os << c.name; }
class SkillUnlock : public SkillsTest, public ::testing::WithParamInterface<UnlockCase> {};

TEST_P(SkillUnlock, TheBarUnlocksBySkillLevelOneAndAHalfSecondsAfterItShows) {
    const UnlockCase& c = GetParam();
    Start(GameMode::BLAST, {{"_levelt", c.level}, {"_unlockSkill", c.unlockSkill}, {"_unlockSkill2", c.unlockSkill2}});
    Frames(89);
    EXPECT_FALSE(shown("PopupSkillReceived"));
    EXPECT_TRUE(sc().Find("LockSkillExchange") && sc().Find("LockSkillBomb")) << "locked until the routine runs";
    Frames(1);
    EXPECT_EQ(shown("PopupSkillReceived"), c.popup);
    EXPECT_EQ(profile()._unlockSkill, c.unlockAfter);
    EXPECT_EQ(profile()._unlockSkill2, c.unlock2After);
    EXPECT_EQ(profile()._raplace, c.exchangeCharges);
    EXPECT_EQ(profile()._sdBomb, c.bombCharges);
    EXPECT_EQ(sc().Find("LockSkillExchange") != nullptr, c.exchangeLock);
    EXPECT_EQ(sc().Find("LockSkillBomb") != nullptr, c.bombLock);
    if (!c.popup) return;
    // The received skill's picture from the first frame (it showed the exchange's for
    // half a second before the bomb's), and its button shows the free charge.
    EXPECT_EQ(sc().Find("ReceivedPicture")->Get<eng::Image>()->sprite()->name, c.picture);
    const plusSkill got = std::string(c.picture) == "Bomb" ? plusSkill::bomb : plusSkill::exchange;
    EXPECT_EQ(label(got), "1");
    Seconds(0.5);
    EXPECT_EQ(sc().Find("ReceivedPicture")->Get<eng::Image>()->sprite()->name, c.picture);
    ASSERT_TRUE(Tap("BtnReceivedClose"));
    EXPECT_FALSE(shown("PopupSkillReceived"));
    EXPECT_EQ(sc().FindAny("ReceivedCount")->Get<eng::Text>()->text(), "1");
}

INSTANTIATE_TEST_SUITE_P(
    Levels, SkillUnlock,
    ::testing::Values(UnlockCase{"Level9", 9, 0, 0, false, 0, 0, 0, 0, true, true, ""},
                      UnlockCase{"Level10", 10, 0, 0, true, 2, 0, 1, 0, false, true, "exchange"},
                      UnlockCase{"Level10Again", 10, 2, 0, false, 2, 0, 0, 0, false, true, ""},
                      // Past level 10 without the flag the exchange is never unlocked here (as designed).
                      UnlockCase{"Level11", 11, 0, 0, false, 0, 0, 0, 0, true, true, ""},
                      UnlockCase{"Level14", 14, 0, 0, false, 0, 0, 0, 0, true, true, ""},
                      UnlockCase{"Level15", 15, 0, 0, true, 0, 3, 0, 1, true, false, "Bomb"},
                      UnlockCase{"Level15Exchanged", 15, 2, 0, true, 2, 3, 0, 1, false, false, "Bomb"},
                      UnlockCase{"Level20Both", 20, 2, 3, false, 2, 3, 0, 0, false, false, ""}),
    [](const auto& i) { return std::string(i.param.name); });

// In the first 1.5 s of a play screen the locks are still drawn; a tap on a skill the
// player owns is that skill's tap, not the locked notice.
TEST_F(SkillsTest, AnOwnedSkillTappedBeforeTheLocksGoIsNotRefusedAsLocked) {
    for (plusSkill k : {plusSkill::exchange, plusSkill::bomb}) {
        SCOPED_TRACE(PlusSkillName(k));
        if (app) app->Shutdown();
        app.reset();
        Start(GameMode::BLAST, {{"_unlockSkill", 2},
                                {"_unlockSkill2", 3},
                                {"_levelt", 20},
                                {"_raplace", 2},
                                {"_skillbomb", 2},
                                {"_Firstraplace", 1},
                                {"_Firstbomb", 1}});
        Seconds(0.8);
        ASSERT_NE(sc().Find("LockSkillExchange"), nullptr) << "the locks are still drawn";
        const size_t before = events("skill").size();
        ASSERT_TRUE(Tap(buttonOf(k)));
        Frames(1);
        EXPECT_EQ(popups(), std::vector<std::string>{});
        EXPECT_EQ(events("skill").size(), before + 1) << "the skill acted";
    }
}

// ---------------------------------------------------------------- the shop -----------

struct BuyCase {
    const char* name;
    plusSkill kind;
    // taps is how often the buy button is pressed in a row, whether or not the stars reach.
    int stars, taps;
    int chargesAfter, starsAfter;
    // grey is the look of the buy button after the last tap, when the remaining stars no longer
    // cover another charge. notice is the message that follows a refused tap.
    bool grey, notice;
};
void PrintTo(const BuyCase& c, std::ostream* os) { *os << c.name; }
class SkillBuy : public SkillsTest, public ::testing::WithParamInterface<BuyCase> {};

TEST_P(SkillBuy, StarsBuyAChargeAtThePriceOnlyWhenTheyReach) {
    const BuyCase& c = GetParam();
    // The time skill is tapped in Time mode. Both unlock flags are set so that the tap gets past
    // the locks, and the rotate charge is set to 0 because a new player already owns one, which
    // would keep the shop closed.
    Start(c.kind == plusSkill::time ? GameMode::TIMED : GameMode::BLAST,
          {{"_Star", c.stars}, {"_unlockSkill", 2}, {"_unlockSkill2", 3}, {"_skillrota", 0}});
    Seconds(1.6);
    ASSERT_TRUE(Tap(buttonOf(c.kind)));
    ASSERT_EQ(popups(), std::vector<std::string>{"PopupSkillShop"});
    auto* shop = sc().Find("PopupSkillShop")->Get<PanelIcreasting>();
    // The icons are indexed by the kind's number, and exactly the one of the tapped skill may be
    // active.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(shop->IconSkillPopupIce[static_cast<size_t>(k)]->activeSelf(), k == static_cast<int>(c.kind));
    // ExchangeThreeInARow at 15 stars a charge: 47, 32, 17, 2. The fourth tap is refused, which
    // leaves 3 charges, 2 stars, a grey button and the notice.
    for (int t = 0; t < c.taps; ++t) ASSERT_TRUE(Tap(buyButtonOf(c.kind)));
    EXPECT_EQ(skills::Charges(c.kind), c.chargesAfter);
    EXPECT_EQ(profile()._Star, c.starsAfter);
    // One "buy" line for each charge bought; a refused tap writes none. This works because each
    // case starts without charges.
    EXPECT_EQ(events("buy").size(), static_cast<size_t>(c.chargesAfter));
    const eng::Color face = sc().Find(buyButtonOf(c.kind))->Get<eng::Image>()->color();
    // The dimmed face is recognised by its red part falling below 0.9. Time25 keeps 15 stars after
    // paying 10 and stays bright; Time10 is left with 0 and turns grey although its purchase went
    // through.
    EXPECT_EQ(face.r < 0.9f, c.grey);
    EXPECT_EQ(sc().Find("NotEnoughStars") != nullptr, c.notice);
    EXPECT_TRUE(shown("PopupSkillShop")) << "the shop stays open after a purchase";
    EXPECT_EQ(label(c.kind), c.chargesAfter > 0 ? std::to_string(c.chargesAfter) : "+");
    EXPECT_EQ(sc().Find("txtStar")->Get<eng::Text>()->text(), std::to_string(c.starsAfter));
    // A refused purchase sends nothing flying, so the rest does not apply.
    if (c.chargesAfter == 0) return;
    // The bought charge flies to the skill's count, and the icon pops when it lands.
    ASSERT_NE(sc().Find("SkillFly"), nullptr);
    Seconds(2.5);
    EXPECT_EQ(sc().Find("SkillFly"), nullptr);
    EXPECT_EQ(bar().IconOf(c.kind)->state(), "Pressed");
}

INSTANTIATE_TEST_SUITE_P(Prices, SkillBuy,
                         ::testing::Values(BuyCase{"Exchange14", plusSkill::exchange, 14, 1, 0, 14, true, true},
                                           BuyCase{"Exchange15", plusSkill::exchange, 15, 1, 1, 0, true, false},
                                           BuyCase{"ExchangeThreeInARow", plusSkill::exchange, 47, 4, 3, 2, true, true},
                                           BuyCase{"Time10", plusSkill::time, 10, 1, 1, 0, true, false},
                                           BuyCase{"Time25", plusSkill::time, 25, 1, 1, 15, false, false},
                                           BuyCase{"Rota9", plusSkill::rota, 9, 1, 0, 9, true, true},
                                           BuyCase{"Rota10", plusSkill::rota, 10, 1, 1, 0, true, false},
                                           BuyCase{"Bomb19", plusSkill::bomb, 19, 1, 0, 19, true, true},
                                           BuyCase{"Bomb20", plusSkill::bomb, 20, 1, 1, 0, true, false}),
                         [](const auto& i) { return std::string(i.param.name); });

// The notice of too few stars looks like the game's other notices: a plain rounded plate
// (no sprite, whose square edges showed), its text at the notices' size, and it fades in
// over 0.2 s each time it shows, on real time.
TEST_F(SkillsTest, TheNotEnoughStarsNoticeIsARoundedPlateThatFadesIn) {
    Start(GameMode::BLAST, {{"_Star", 0}, {"_skillrota", 0}});
    Seconds(1.6);
    ASSERT_TRUE(Tap("BtnSkillRota"));
    ASSERT_TRUE(Tap("BtnBuyRota"));
    eng::Object* notice = sc().Find("NotEnoughStars");
    ASSERT_NE(notice, nullptr);
    const eng::Image* plate = notice->Get<eng::Image>();
    EXPECT_EQ(plate->sprite(), nullptr);
    EXPECT_GE(plate->cornerRadius, 30.f);
    const eng::Text* text = notice->Find("NotEnoughStarsText")->Get<eng::Text>();
    EXPECT_EQ(text->fontSize, 48);
    EXPECT_LT(text->color().a, 0.35f) << "near clear as it shows";
    Seconds(0.1);
    EXPECT_GT(text->color().a, 0.35f);
    EXPECT_LT(text->color().a, 0.9f) << "part way after 0.1 s more";
    Seconds(0.15);
    EXPECT_FLOAT_EQ(plate->color().a, Palette::kNotice.a);
    EXPECT_FLOAT_EQ(text->color().a, 1.f);
    // Closed and shown again: it fades in again from clear.
    ASSERT_TRUE(Tap("NotEnoughStars"));
    EXPECT_EQ(sc().Find("NotEnoughStars"), nullptr);
    ASSERT_TRUE(Tap("BtnBuyRota"));
    EXPECT_LT(sc().Find("NotEnoughStarsText")->Get<eng::Text>()->color().a, 0.35f);
}

// Closing the shop in Time mode lets the countdown run and writes every label.
TEST_F(SkillsTest, ClosingTheShopInTimeModeResumesTheCountdown) {
    Start(GameMode::TIMED, {{"_skilltime", 0}, {"_skillrota", 2}, {"_skillbomb", 0}}, 40);
    Seconds(1.6);
    ASSERT_TRUE(Tap("BtnSkillTime"));
    EXPECT_FALSE(countdownRunning());
    const float held = profile()._timeSur;
    Seconds(2);
    // An exact comparison of floats is right here: a held countdown must not change the value at
    // all.
    EXPECT_EQ(profile()._timeSur, held) << "the shop holds the time";
    ASSERT_TRUE(Tap("BtnSkillShopClose"));
    EXPECT_FALSE(shown("PopupSkillShop"));
    EXPECT_TRUE(countdownRunning());
    // The rotate and bomb labels are checked too, though only the time skill was tapped, because
    // closing writes them all.
    EXPECT_EQ(label(plusSkill::time), "+");
    EXPECT_EQ(label(plusSkill::rota), "2");
    EXPECT_EQ(label(plusSkill::bomb), "+");
}

// ---------------------------------------------------------------- rewarded videos ----

// The shop's video: a finished one grants one charge of the pending kind 0.3 s after
// its last notice, whichever of "rewarded" and "closed" comes first; one closed early
// grants nothing and leaves the shop open.
struct VideoCase {
    const char* name;
    plusSkill kind;
    // closedFirst is the order in which the network sends its two notices. finished tells a video
    // watched to its end from one closed early.
    bool closedFirst, finished;
};
void PrintTo(const VideoCase& c, std::ostream* os) { *os << c.name; }
class SkillVideo : public SkillsTest, public ::testing::WithParamInterface<VideoCase> {};

TEST_P(SkillVideo, AWatchedVideoGrantsOneChargeOnceInEitherOrder) {
    const VideoCase& c = GetParam();
    Start(c.kind == plusSkill::time ? GameMode::TIMED : GameMode::BLAST,
          {{"_unlockSkill", 2}, {"_unlockSkill2", 3}, {"_skillrota", 0}}, 40);
    auto s = net().settings();
    s.closedBeforeRewarded = c.closedFirst;
    net().setSettings(s);
    Seconds(1.6);
    ASSERT_TRUE(Tap(buttonOf(c.kind)));
    ASSERT_TRUE(Tap("BtnShopVideo"));
    ASSERT_TRUE(net().overlayShown());
    Seconds(1);
    std::string err;
    ASSERT_TRUE(drive::AdLine(c.finished ? "finish" : "close", "", err)) << err;
    Frames(1);  // the notices reach the shop
    Frames(17);
    EXPECT_EQ(skills::Charges(c.kind), 0) << "nothing before 0.3 s";
    Frames(1);
    EXPECT_EQ(skills::Charges(c.kind), c.finished ? 1 : 0);
    EXPECT_EQ(shown("PopupSkillShop"), !c.finished);
    if (c.kind == plusSkill::time) {
        EXPECT_EQ(countdownRunning(), c.finished);
    }
    Seconds(2);
    EXPECT_EQ(skills::Charges(c.kind), c.finished ? 1 : 0) << "granted once";
    std::vector<std::string> rewards;
    for (auto& l : events("ad"))
        if (l.rfind("ad reward ", 0) == 0) rewards.push_back(l);
    EXPECT_EQ(rewards, c.finished ? std::vector<std::string>{std::string("ad reward ") + PlusSkillName(c.kind)}
                                  : std::vector<std::string>{});
    if (c.finished) {
        EXPECT_EQ(label(c.kind), "1");
    }
}

// Both orders appear with a finished and with an unfinished video. RotaClosedEarlyClosedFirst
// shows that "closed" arriving first, with no reward behind it, is not taken for a grant.
INSTANTIATE_TEST_SUITE_P(Orders, SkillVideo,
                         ::testing::Values(VideoCase{"ExchangeRewardedFirst", plusSkill::exchange, false, true},
                                           VideoCase{"ExchangeClosedFirst", plusSkill::exchange, true, true},
                                           VideoCase{"TimeClosedFirst", plusSkill::time, true, true},
                                           VideoCase{"TimeClosedEarly", plusSkill::time, false, false},
                                           VideoCase{"RotaRewardedFirst", plusSkill::rota, false, true},
                                           VideoCase{"RotaClosedEarlyClosedFirst", plusSkill::rota, true, false},
                                           VideoCase{"BombClosedFirst", plusSkill::bomb, true, true},
                                           VideoCase{"BombClosedEarly", plusSkill::bomb, false, false}),
                         [](const auto& i) { return std::string(i.param.name); });

// The revive's video with "closed" first: the revive, not the game over.
TEST_F(SkillsTest, AReviveVideoClosedBeforeItsRewardStillRevives) {
    Start(GameMode::CLASSIC, {});
    auto s = net().settings();
    s.closedBeforeRewarded = true;
    net().setSettings(s);
    Seconds(1);
    eng::Ref<GamePlay> old(&gp());
    GamePlayUI::_gameplayui->ShowRescue(GameOverReason::OUT_OF_MOVES);
    Seconds(0.6);
    ASSERT_TRUE(Tap("btnWatchVideo"));
    Seconds(5.1);  // the whole video
    std::string err;
    ASSERT_TRUE(drive::AdLine("close", "", err)) << err;
    Seconds(2);
    EXPECT_FALSE(old) << "the play screen was rebuilt";
    ASSERT_NE(GamePlay::_gameplay, nullptr);
    EXPECT_EQ(StackManager::instance->ScreenNames().front(), "GamePlay");
    const std::string trace = slurp(tracePath());
    EXPECT_NE(trace.find("ad reward rive"), std::string::npos);
    EXPECT_EQ(trace.find("end OUT_OF_MOVES", trace.find("ad reward rive")), std::string::npos)
        << "no game over after it";
}

// Every kind of the dispatch, from a video asked for by a party of the game: a skill
// charge, the quest kinds handed to the quest list, nothing for Q6 to Q8.
struct KindCase {
    const char* name;
    plusSkill kind;
    int exchange, time, rota, bomb;  // charges after
    bool quest;                      // handed to the quest list
};
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }
class RewardKind : public SkillsTest, public ::testing::WithParamInterface<KindCase> {
protected:
    // The hook is a static of the controller and outlives a game, so the test's replacement is put
    // back in TearDown for the tests that follow.
    void (*saved)(int) = nullptr;
    void SetUp() override {
        SkillsTest::SetUp();
        questGrants().clear();
    }
    void TearDown() override {
        AdmobController::grantQuestVideo = saved;
        SkillsTest::TearDown();
    }
};

// A minimal party that asks for a video. Both notices pass on the same flag and nothing here
// writes to it, so pairing the two notices is left to the controller.
struct Asker : IAdInterface {
    bool watched = false;
    void onRewardedVideo() override { AdmobController::_ad->RewardEarned(watched); }
    void onAdClosed() override { AdmobController::_ad->VideoClosed(watched); }
};

TEST_P(RewardKind, TheDispatchGrantsWhatTheKindNames) {
    const KindCase& c = GetParam();
    // Removes the rotate charge a new player starts with; otherwise the count for that skill would
    // be 1 in the rows that expect 0.
    Start(GameMode::BLAST, {{"_skillrota", 0}});
    saved = AdmobController::grantQuestVideo;
    // The hook gets quest numbers counted from 1, so quest 3 becomes Q1 + 3 - 1 = Q3. This relies
    // on the quest kinds following one another in the enum.
    AdmobController::grantQuestVideo = [](int quest) {
        questGrants().push_back(static_cast<plusSkill>(static_cast<int>(plusSkill::Q1) + quest - 1));
    };
    Seconds(1);
    Asker asker;
    // The pending kind decides what the reward is, so it is set before the video is shown.
    AdmobController::_ad->_plusskill = c.kind;
    AdManager::_ads->RegisterAdmobListener("rewarded_vd", &asker);
    ASSERT_TRUE(AdManager::_ads->ShowRewardedAd());
    std::string err;
    ASSERT_TRUE(drive::AdLine("finish", "", err)) << err;
    Seconds(1);
    EXPECT_EQ(skills::Charges(plusSkill::exchange), c.exchange);
    EXPECT_EQ(skills::Charges(plusSkill::time), c.time);
    EXPECT_EQ(skills::Charges(plusSkill::rota), c.rota);
    EXPECT_EQ(skills::Charges(plusSkill::bomb), c.bomb);
    EXPECT_EQ(questGrants(), c.quest ? std::vector<plusSkill>{c.kind} : std::vector<plusSkill>{});
    std::vector<std::string> rewards;
    for (auto& l : events("ad"))
        if (l.rfind("ad reward ", 0) == 0) rewards.push_back(l);
    // The line is written for each kind in the table, including Q6 and Q8, which grant nothing.
    EXPECT_EQ(rewards, std::vector<std::string>{std::string("ad reward ") + PlusSkillName(c.kind)});
}

INSTANTIATE_TEST_SUITE_P(Kinds, RewardKind,
                         ::testing::Values(KindCase{"exchange", plusSkill::exchange, 1, 0, 0, 0, false},
                                           KindCase{"time", plusSkill::time, 0, 1, 0, 0, false},
                                           KindCase{"rota", plusSkill::rota, 0, 0, 1, 0, false},
                                           KindCase{"bomb", plusSkill::bomb, 0, 0, 0, 1, false},
                                           KindCase{"Q1", plusSkill::Q1, 0, 0, 0, 0, true},
                                           KindCase{"Q3", plusSkill::Q3, 0, 0, 0, 0, true},
                                           KindCase{"Q5", plusSkill::Q5, 0, 0, 0, 0, true},
                                           KindCase{"Q6", plusSkill::Q6, 0, 0, 0, 0, false},
                                           KindCase{"Q8", plusSkill::Q8, 0, 0, 0, 0, false}),
                         [](const auto& i) { return std::string(i.param.name); });

// The listener is the one registered last when the notice arrives, not when the video
// was asked for.
TEST_F(SkillsTest, TheRewardGoesToTheListenerRegisteredWhenItArrives) {
    Start(GameMode::BLAST, {{"_unlockSkill", 2}, {"_raplace", 0}});
    Seconds(1.6);
    ASSERT_TRUE(Tap("BtnSkillExchange"));
    ASSERT_TRUE(Tap("BtnShopVideo"));
    struct Recorder : IAdInterface {
        std::vector<std::string> heard;
        void onRewardedVideo() override { heard.push_back("rewarded"); }
        void onAdClosed() override { heard.push_back("closed"); }
    } late;
    // Registered under the same name as the shop while the video is already on screen, so it takes
    // the shop's place for both notices. It is a local object; TearDown removes the registration.
    AdManager::_ads->RegisterAdmobListener("rewarded_vd", &late);
    std::string err;
    ASSERT_TRUE(drive::AdLine("finish", "", err)) << err;
    Seconds(1);
    // With the network's settings untouched the reward comes before the closing.
    EXPECT_EQ(late.heard, (std::vector<std::string>{"rewarded", "closed"}));
    EXPECT_EQ(skills::Charges(plusSkill::exchange), 0) << "the shop never heard the notices";
    EXPECT_TRUE(shown("PopupSkillShop"));
}

// ---------------------------------------------------------------- popup texts --------

TEST_F(SkillsTest, TheFirstUseAndLockedPopupsShowTheSkillsTexts) {
    Start(GameMode::BLAST, {{"_raplace", 1}, {"_skillrota", 1}, {"_skillbomb", 1}});
    Seconds(1.6);
    auto text = [](const char* name) {
        eng::Object* o = sc().Find(name);
        EXPECT_NE(o, nullptr) << name << " is not on view";
        return o ? o->Get<eng::Text>()->text() : std::string();
    };
    struct Row {
        const char* button;
        const char* popupText;
        std::string want;
        const char* close;
    };
    const Row rows[] = {
        {"LockSkillExchange", "PopupSkillLockedText", "Unlock level 10 in Level Mode", "BtnLockedClose"},
        {"LockSkillBomb", "PopupSkillLockedText", "Unlock level 15 in Level Mode", "BtnLockedClose"},
        {"BtnSkillRota", "PopupSkillFirstUseText", "Replace with 3 random blocks", "BtnFirstUseClose"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.button);
        ASSERT_TRUE(Tap(r.button));
        EXPECT_EQ(text(r.popupText), r.want);
        ASSERT_TRUE(Tap(r.close));
    }
    auto english = [](const skills::SkillText& t) { return eng::strings::Lookup(t.tag, t.args); };
    for (plusSkill k : {plusSkill::exchange, plusSkill::time, plusSkill::rota, plusSkill::bomb}) {
        AdmobController::_ad->_plusskill = k;
        bar()._poupIcreaFirst->SetActive(true);
        EXPECT_EQ(text("PopupSkillFirstUseText"), english(skills::FirstUseText(k)));
        bar()._poupIcreaFirst->SetActive(false);
    }
    EXPECT_EQ(english(skills::FirstUseText(plusSkill::time)), " Immediately extend your remaining time (20 second)");
    EXPECT_EQ(english(skills::FirstUseText(plusSkill::exchange)), "Replace with 3 single blocks");
    EXPECT_EQ(english(skills::FirstUseText(plusSkill::rota)), "Replace with 3 random blocks");
    EXPECT_EQ(english(skills::FirstUseText(plusSkill::bomb)),
              "Use bomb to eliminate 3x3 blocks. Tap on block to blast");
    EXPECT_EQ(english(skills::LockedText(plusSkill::time)), " Unlock level 15 in Level Mode");
    // The rotate skill has no locked text: the label keeps what it showed.
    AdmobController::_ad->_plusskill = plusSkill::rota;
    const std::string before = sc().FindAny("PopupSkillLockedText")->Get<eng::Text>()->text();
    bar()._poupNotUnLockSkll->SetActive(true);
    EXPECT_EQ(text("PopupSkillLockedText"), before);
}

// ---------------------------------------------------------------- the executable -----

namespace {
// Runs the real executable as a separate process in its own data folder. The fixed seed makes the
// run repeatable, and the error stream is joined to the output so that a test can search r.out for
// the messages.
CommandResult runScript(const std::string& dataDir, const std::string& script, const std::string& extra = "") {
    const std::string path = dataDir + "/s.txt";
    // The temporary stream closes at the end of its statement, so the script is complete on disk
    // before the game starts. The preferences file below works the same way.
    std::ofstream(path) << script;
    // A returning player: the first game's prepared board and hand are behind them.
    std::ofstream(dataDir + "/returning.txt") << "leveltut\tint\t1\ntimetut\tint\t1\nbombtut\tint\t1\n";
    return RunCommand(std::string(GAME_BINARY) + " --headless --mode level --seed 5 --data-dir " + dataDir +
                      " --set-prefs " + dataDir + "/returning.txt --script " + path + " --trace " + dataDir +
                      "/t.txt --dump-state " + dataDir + "/d.json " + extra + " 2>&1");
}
}  // namespace

// A new player's rotate charge through the script lines: first use, use, the shop, a
// video finished (in either order) or closed early.
TEST(SkillScript, AdLinesFinishOrCloseTheShopsVideo) {
    struct Case {
        const char* order;
        const char* end;
        int charges;
    };
    for (const Case& c :
         {Case{"rewarded-first", "finish", 1}, Case{"closed-first", "finish", 1}, Case{"rewarded-first", "close", 0}}) {
        SCOPED_TRACE(std::string(c.order) + " " + c.end);
        TempDir d;
        const std::string script =
            std::string("ad order ") + c.order +
            "\nwait 2\ntap BtnSkillRota\nwait 0.5\ntap BtnFirstUseClose\nwait 0.5\n"
            "tap BtnSkillRota\nwait 0.5\ntap BtnSkillRota\nwait 0.5\ntap BtnShopVideo\nwait 1\nad " +
            c.end + "\nwait 1\n";
        CommandResult r = runScript(d.path, script);
        ASSERT_EQ(r.code, 0) << r.out;
        const std::string trace = slurp(d.path + "/t.txt");
        EXPECT_NE(trace.find("skill rota"), std::string::npos);
        EXPECT_EQ(trace.find("ad reward rota") != std::string::npos, c.charges == 1) << trace;
        const auto dump = nlohmann::json::parse(slurp(d.path + "/d.json"));
        EXPECT_EQ(dump["plusSkill"], "rota");
        EXPECT_EQ(dump["skillCharges"]["rota"], c.charges);
        EXPECT_EQ(dump["perGame"]["rota"], 3);
        EXPECT_EQ(dump["bombArmed"], false);
        EXPECT_EQ(dump["popups"].size(), c.charges == 1 ? 0u : 1u) << "a closed-early video leaves the shop up";
    }
}

TEST(SkillScript, BadAdLinesStopTheStart) {
    TempDir d;
    // Each line is malformed in its own way: an unknown value, a word too many, no word at all, an
    // unknown order. All are reported with the number of the script line.
    for (const char* line : {"ad fill maybe", "ad finish now", "ad", "ad order backwards"}) {
        CommandResult r = runScript(d.path, std::string(line) + "\n");
        EXPECT_EQ(r.code, 2) << line;
        EXPECT_NE(r.out.find("script line 1"), std::string::npos) << r.out;
    }
    // This script is well formed and fails only when the line runs, because no video is open then.
    // The exit code is the same 2.
    CommandResult r = runScript(d.path, "wait 1\nad finish\n");
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.out.find("no rewarded video on screen"), std::string::npos) << r.out;
}

// Without fill the next video never loads: the video button shows nothing until the
// network fills again.
TEST(SkillScript, AdFillOffLeavesTheNextVideoUnloaded) {
    TempDir d;
    const std::string toShop = "tap BtnSkillRota\nwait 0.5\ntap BtnSkillRota\nwait 0.5\n";  // use, then the shop
    CommandResult r =
        runScript(d.path, "ad fill off\nwait 2\ntap BtnSkillRota\nwait 0.5\ntap BtnFirstUseClose\nwait 0.5\n" + toShop +
                              "tap BtnShopVideo\nwait 1\nad finish\nwait 1\n" + toShop +
                              "tap BtnShopVideo\nwait 1\nad fill on\ntap BtnShopVideo\nwait 1\n"
                              "tap BtnShopVideo\nwait 0.5\nad finish\nwait 1\n");
    ASSERT_EQ(r.code, 0) << r.out;
    const std::string trace = slurp(d.path + "/t.txt");
    auto count = [&](const std::string& what) {
        int n = 0;
        for (size_t at = trace.find(what); at != std::string::npos; at = trace.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("ad rewarded opened"), 2) << trace;
    EXPECT_EQ(count("ad rewarded failedToLoad"), 2) << trace;
    EXPECT_EQ(count("ad reward rota"), 2);
    EXPECT_EQ(nlohmann::json::parse(slurp(d.path + "/d.json"))["skillCharges"]["rota"], 1);
}

// The shop opens at its full size every time: on its second opening in a game its panel
// grows to the same size and its Close button sits where it sat the first time.
TEST_F(SkillsTest, TheShopOpensAtFullSizeEveryTime) {
    Start(GameMode::CLASSIC, {{"_skillrota", 0}});
    Seconds(1.6);
    std::vector<std::pair<eng::Vec2, eng::Vec2>> closeAt;  // the Close button's place and scale
    for (int opening = 0; opening < 3; ++opening) {
        SCOPED_TRACE("opening " + std::to_string(opening + 1));
        ASSERT_TRUE(Tap("BtnSkillRota"));
        ASSERT_TRUE(shown("PopupSkillShop"));
        Seconds(0.5);
        eng::Object* close = sc().Find("BtnSkillShopClose");
        ASSERT_NE(close, nullptr);
        closeAt.push_back({close->worldPosition(), close->worldScale()});
        ASSERT_TRUE(Tap("BtnSkillShopClose"));
        Seconds(0.5);
        EXPECT_FALSE(shown("PopupSkillShop"));
    }
    for (size_t i = 1; i < closeAt.size(); ++i) {
        EXPECT_NEAR(closeAt[i].first.x, closeAt[0].first.x, 1e-3f);
        EXPECT_NEAR(closeAt[i].first.y, closeAt[0].first.y, 1e-3f);
        EXPECT_NEAR(closeAt[i].second.x, closeAt[0].second.x, 1e-3f);
        EXPECT_NEAR(closeAt[i].second.x, 1.f, 1e-3f) << "the panel at its full size";
    }
}

// A skill at work and a charge bought each have their sound (made by the game's
// synthesiser like the others).
TEST_F(SkillsTest, AUseAndAPurchaseEachPlayTheirSound) {
    Start(GameMode::CLASSIC, {{"_skillrota", 1}, {"_Firstrota", 1}, {"_Star", 25}});
    Seconds(1.6);
    ASSERT_TRUE(Tap("BtnSkillRota"));
    Frames(1);
    EXPECT_EQ(countSound("skillUse"), 1);
    EXPECT_EQ(countSound("purchase"), 0);
    Seconds(0.5);
    ASSERT_TRUE(Tap("BtnSkillRota"));  // no charge left: the shop
    ASSERT_TRUE(shown("PopupSkillShop"));
    ASSERT_TRUE(Tap("BtnBuyRota"));
    EXPECT_EQ(countSound("purchase"), 1);
    EXPECT_EQ(countSound("skillUse"), 1) << "a purchase is not a use";
    for (const char* name : {"skillUse", "starArrive", "purchase"})
        EXPECT_GT(eng::synth::Get(name).frames(), 0u) << name << " is made by its recipe";
}

// ---------------------------------------------------------------- drawing order ------

namespace {
// A drawing of the whole game at half size, and what a part of the scene adds to it.
struct Drawing {
    eng::sdl::OffscreenCanvas canvas{540, 960};
    std::vector<std::uint32_t> px;
    void Take() {
        canvas.DrawAll(sc());
        px.assign(540 * 960, 0);
        for (int y = 0; y < 960; ++y)
            for (int x = 0; x < 540; ++x) px[static_cast<size_t>(y * 540 + x)] = canvas.pixel(x, y);
    }
    // The pixels of the two drawings that differ inside a canvas box (centre, size).
    static int Differ(const Drawing& a, const Drawing& b, eng::Vec2 centre, eng::Vec2 size) {
        const int x0 = std::max(0, static_cast<int>((centre.x - size.x / 2 + 540) / 2));
        const int x1 = std::min(540, static_cast<int>((centre.x + size.x / 2 + 540) / 2));
        const int y0 = std::max(0, static_cast<int>((960 - centre.y - size.y / 2) / 2));
        const int y1 = std::min(960, static_cast<int>((960 - centre.y + size.y / 2) / 2));
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += a.px[static_cast<size_t>(y * 540 + x)] != b.px[static_cast<size_t>(y * 540 + x)];
        return n;
    }
};
// The box where two boxes overlap.
std::pair<eng::Vec2, eng::Vec2> overlap(eng::Vec2 c1, eng::Vec2 s1, eng::Vec2 c2, eng::Vec2 s2) {
    const float l = std::max(c1.x - s1.x / 2, c2.x - s2.x / 2), r = std::min(c1.x + s1.x / 2, c2.x + s2.x / 2);
    const float b = std::max(c1.y - s1.y / 2, c2.y - s2.y / 2), t = std::min(c1.y + s1.y / 2, c2.y + s2.y / 2);
    return {{(l + r) / 2, (b + t) / 2}, {std::max(0.f, r - l), std::max(0.f, t - b)}};
}
}  // namespace

// The praise of a two-line clear shows over the board, and the skill shop opened while it
// is on view covers it: inside the shop's panel the drawing is the same with the board's
// feedback shown or hidden.
TEST_F(SkillsTest, TheSkillShopCoversThePraiseOfTheBoard) {
    Start(GameMode::BLAST, {{"_skillrota", 0}});
    Seconds(1.6);
    for (int r : {6, 7}) {
        FillRowExcept(r, {0});
        cell(r, 0)->ClearBlock();
    }
    SetTray({shapes::DominoV, 0, 0});
    ASSERT_TRUE(Drop(0, 6, 0));
    Seconds(0.5);
    eng::Object* praise = sc().Find("Nice");
    ASSERT_NE(praise, nullptr) << "two lines give the praise";
    eng::Object* layer = gp().effectsLayer.get();
    ASSERT_NE(layer, nullptr);
    const eng::Vec2 at = praise->worldPosition(), box{900, 300};
    Drawing with, without;
    with.Take();
    layer->SetActive(false);
    without.Take();
    layer->SetActive(true);
    EXPECT_GT(Drawing::Differ(with, without, at, box), 500) << "the praise is drawn over the board";

    ASSERT_TRUE(Tap("BtnSkillRota"));
    Seconds(1);
    ASSERT_EQ(popups(), std::vector<std::string>{"PopupSkillShop"});
    ASSERT_NE(sc().Find("Nice"), nullptr) << "the game stands still under the shop: the praise stays";
    eng::Object* panel = sc().Find("PopupSkillShop")->Get<PanelIcreasting>()->_anim->gameObject();
    const eng::Vec2 ps = panel->size() * panel->worldScale();
    auto [c, s] = overlap(at, box, panel->worldPosition(), ps);
    ASSERT_GT(s.x * s.y, 100 * 100.f) << "the panel lies over the praise";
    with.Take();
    layer->SetActive(false);
    without.Take();
    layer->SetActive(true);
    EXPECT_EQ(Drawing::Differ(with, without, c, s), 0) << "nothing of the praise shows through the panel";
}

// The armed bomb's wash lies over the board's cells, rounded (its corners leave the board
// as it was), and under the tray, where a dragged shape is drawn.
TEST_F(SkillsTest, TheArmedBombsWashIsARoundedWashOverTheCellsUnderTheTray) {
    Start(GameMode::BLAST, {{"_skillbomb", 3}, {"_Firstbomb", 1}, {"_unlockSkill2", 3}});
    Seconds(1.6);
    ASSERT_TRUE(Tap("BtnSkillBomb"));
    Frames(2);
    eng::Object* wash = sc().Find("BombArmedWash");
    ASSERT_NE(wash, nullptr);
    eng::Object* board = gp().gameObject();
    ASSERT_EQ(wash->parent(), board);
    EXPECT_GT(wash->siblingIndex(), board->Find("BoardContent")->siblingIndex()) << "over the cells";
    EXPECT_LT(wash->siblingIndex(), board->Find("Tray")->siblingIndex()) << "under the tray and a dragged shape";
    Drawing armed, plain;
    armed.Take();
    wash->SetActive(false);
    plain.Take();
    wash->SetActive(true);
    // An empty cell is washed.
    cell(0, 1)->ClearBlock();
    EXPECT_GT(Drawing::Differ(armed, plain, cell(0, 1)->object().worldPosition(), {40, 40}), 0);
    // The wash's corners are round: a small box in each corner is left as it was.
    const eng::Vec2 c = wash->worldPosition(), h = wash->size() * 0.5f - eng::Vec2{6, 6};
    for (eng::Vec2 corner : {eng::Vec2{-1, -1}, {-1, 1}, {1, -1}, {1, 1}})
        EXPECT_EQ(Drawing::Differ(armed, plain, c + eng::Vec2{corner.x * h.x, corner.y * h.y}, {8, 8}), 0)
            << corner.x << "," << corner.y;
}
