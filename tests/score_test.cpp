// Unit tests of the score of the game in progress: the count-up shown frame by frame,
// the number format, the labels at the start, the floating "+N" and the quest counters
// that points feed. Whole games on the headless backend (GameFixture), 1/60 s frames.
// Depends on: GameFixture, ScoreManager, the profile, the level table.
#include "GameFixture.hpp"

#include <climits>

#include "engine/prefs.hpp"
#include "game/core/LevelTable.hpp"
#include "game/persist/profile/GameControllerContent.hpp"
#include "game/shell/SelectMode.hpp"

namespace {

using GCC = GameControllerContent;

// Fixture for the score tests: a test writes its starting values into the preference file, starts
// a mode, adds points through ScoreManager and then reads labels and profile counters frame by
// frame. Prefs must run before the game starts, because it writes the file in the data directory
// the app is given. The accessors follow static pointers without a check, so they are for use only
// while a game is running.
class ScoreTest : public GameFixture {
protected:
    void Prefs(std::initializer_list<std::pair<const char*, int>> kv) {
        eng::PrefStore pre(dir.path + "/prefs.sqlite");
        for (auto& [k, v] : kv) pre.SetInt(k, v);
        pre.Save();
    }
    // Modes that no screen offers are started the way a mode button starts one.
    void StartUnoffered(GameMode mode) {
        {
            // The inner block ends the store's lifetime before the app is initialised on the same
            // directory.
            eng::PrefStore pre(dir.path + "/prefs.sqlite");
            for (const char* k : {"leveltut", "timetut", "bombtut"}) pre.SetInt(k, 1);
            pre.Save();
        }
        app = std::make_unique<GameApp>();
        Options o;
        o.headless = true;
        o.dataDir = dir.path;
        o.seed = 7;
        std::string err;
        // A fatal assertion leaves only this helper; the calling test goes on unless it checks for
        // the failure itself.
        ASSERT_TRUE(app->Init(o, err)) << err;
        SelectMode::StartMode(mode);
        Frames(1);
        ASSERT_NE(GamePlay::_gameplay, nullptr);
        ASSERT_EQ(GameController::gameMode, mode);
    }
    ScoreManager& sm() { return *ScoreManager::_scoremanager; }
    std::string shown() { return sm().txtScore->text(); }
    // The stored total of the current mode. Time and Blast have their own counters, and every
    // other mode falls back to the Level one.
    int running() {
        switch (GameController::gameMode) {
            case GameMode::TIMED: return profile()._CoinTime;
            case GameMode::BLAST: return profile()._CoinBomb;
            default: return profile()._Coin;
        }
    }
};

TEST(ScoreFormat, GroupsThousandsAndWritesZeroAsEmpty) {
    struct Case {
        int value;
        const char* text;
    };
    const Case cases[] = {{0, ""},
                          {7, "7"},
                          {999, "999"},
                          {1000, "1,000"},
                          {1234567, "1,234,567"},
                          {-5, "-5"},
                          {-1234, "-1,234"},
                          {100000, "100,000"},
                          {INT_MAX, "2,147,483,647"},
                          {INT_MIN, "-2,147,483,648"}};
    for (const auto& k : cases) EXPECT_EQ(ScoreManager::FormatScore(k.value), k.text) << k.value;
}

struct CountUpCase {
    GameMode mode;
    int level;  // Level mode: a level whose target the score does not reach
    int from, add;
    std::vector<std::string> frames;  // the label at once, then after each frame
};
// GoogleTest finds PrintTo by argument lookup, so it has to stay in the namespace of its type; it
// names the case in failure output.
void PrintTo(const CountUpCase& k, std::ostream* os) { *os << GameModeName(k.mode) << " " << k.from << "+" << k.add; }
// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the fixture's.
class CountUp : public ScoreTest, public ::testing::WithParamInterface<CountUpCase> {};

TEST_P(CountUp, NineStepsOfASeventhThenTheExactValue) {
    const auto& k = GetParam();
    Prefs({{GCC::SCORE_GAME, k.from},
           {GCC::SCORE_GAME2, k.from},
           {GCC::SCORE_GAME3, k.from},
           {GCC::LEVEL_GAME, k.level}});
    StartGame(k.mode);
    ASSERT_EQ(running(), k.from);
    sm().AddScore(k.add, true);
    EXPECT_EQ(running(), k.from + k.add) << "stored at once";
    std::vector<std::string> got{shown()};
    for (size_t i = 1; i < k.frames.size() + 2; ++i) {
        Frames(1);
        got.push_back(shown());
    }
    std::vector<std::string> want = k.frames;
    want.push_back(want.back());  // and it stays
    want.push_back(want.back());
    EXPECT_EQ(got, want);
    EXPECT_EQ(sm().GetScore(), k.add);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, CountUp,
    ::testing::Values(
        CountUpCase{GameMode::TIMED, 0, 100, 7, {"101", "102", "103", "104", "105", "106", "107", "108", "109", "107"}},
        CountUpCase{GameMode::TIMED, 0, 100, 5, {"100", "100", "100", "100", "100", "100", "100", "100", "100", "105"}},
        CountUpCase{
            GameMode::BLAST, 0, 100, 10, {"101", "102", "103", "104", "105", "106", "107", "108", "109", "110"}},
        CountUpCase{GameMode::BLAST, 0, 0, 3, {"", "", "", "", "", "", "", "", "", "3"}},
        CountUpCase{GameMode::CLASSIC,
                    60,
                    1000,
                    700,
                    {"1,100", "1,200", "1,300", "1,400", "1,500", "1,600", "1,700", "1,800", "1,900", "1,700"}}));

struct StartLabels {
    GameMode mode;
    int score, best, level;
    const char* scoreText;
    const char* bestText;  // null: not shown in this mode
};
void PrintTo(const StartLabels& k, std::ostream* os) { *os << GameModeName(k.mode) << " " << k.score; }
class StartText : public ScoreTest, public ::testing::WithParamInterface<StartLabels> {};

TEST_P(StartText, GroupedScoresAndTheLevelTargetAfterAThirdOfASecond) {
    const auto& k = GetParam();
    const char* scoreKey = k.mode == GameMode::TIMED   ? GCC::SCORE_GAME2
                           : k.mode == GameMode::BLAST ? GCC::SCORE_GAME3
                                                       : GCC::SCORE_GAME;
    const char* bestKey = k.mode == GameMode::BLAST ? GCC::BEST_SCORE_BOMB_PREF : GCC::BEST_SCORE_SURVIVAL_PREF;
    Prefs({{scoreKey, k.score}, {bestKey, k.best}, {GCC::LEVEL_GAME, k.level}});
    StartGame(k.mode);
    EXPECT_EQ(shown(), k.scoreText);
    EXPECT_EQ(sm().txtlevel->text(), std::to_string(k.level));
    if (k.bestText) {
        EXPECT_EQ(sm().highScore->text(), k.bestText);
    }
    bool level = k.mode == GameMode::CLASSIC;
    EXPECT_EQ(sm()._txtdkLevlv->object().activeSelf(), level);
    Frames(17);  // 0.283 s after the first frame
    EXPECT_EQ(sm()._txtdkLevlv->text(), "");
    Frames(1);
    EXPECT_EQ(sm()._txtdkLevlv->text(), level ? "/" + std::to_string(LevelTable::current().target(k.level)) : "");
}

INSTANTIATE_TEST_SUITE_P(Modes, StartText,
                         // One format for every score on view: the thousands grouped, as
                         // the counting score label groups them.
                         ::testing::Values(StartLabels{GameMode::CLASSIC, 0, 0, 0, "0", nullptr},
                                           StartLabels{GameMode::CLASSIC, 4321, 0, 3, "4,321", nullptr},
                                           StartLabels{GameMode::TIMED, 0, 4321, 0, "0", "4,321"},
                                           StartLabels{GameMode::BLAST, 12345, 0, 2, "12,345", "0"}));

struct QuestCase {
    GameMode mode;
    int q7, q8;  // per point
};
void PrintTo(const QuestCase& k, std::ostream* os) { *os << GameModeName(k.mode); }
class PointsFeedQuests : public ScoreTest, public ::testing::WithParamInterface<QuestCase> {};

TEST_P(PointsFeedQuests, TimePointsCountForQuest7BlastForQuest8) {
    const auto k = GetParam();
    // At level 60 the 13 points stay below the target; the count-up case above reaches 1,700
    // there.
    Prefs({{GCC::LEVEL_GAME, 60}});
    if (k.mode == GameMode::CHALLENGE) StartUnoffered(k.mode);
    else StartGame(k.mode);
    auto& g = profile();
    // Taken before the additions, so the checks measure differences and do not depend on what the
    // profile starts with.
    int q7 = g._Q7, q8 = g._Q8, coin = g._Coin, time = g._CoinTime, bomb = g._CoinBomb;
    // One animated and one silent addition, 13 points together: both must count in full for the
    // quests and totals.
    sm().AddScore(9, true);
    sm().AddScore(4, false);
    EXPECT_EQ(g._Q7 - q7, 13 * k.q7);
    EXPECT_EQ(g._Q8 - q8, 13 * k.q8);
    // No frame runs after AddScore, so the quest counters must reach the preference store within
    // the call itself.
    EXPECT_EQ(eng::PrefStore::current().GetInt(GCC::QUEST7_GAME), g._Q7);
    EXPECT_EQ(eng::PrefStore::current().GetInt(GCC::QUEST8_GAME), g._Q8);
    // Other modes keep no running score and count nothing up; the "+N" still shows.
    if (k.mode == GameMode::CHALLENGE) {
        EXPECT_EQ(shown(), "0");
        EXPECT_EQ(sm().txtAnimatedText->text(), "+9") << "the second addition did not animate";
    }
    EXPECT_EQ(g._Coin - coin, k.mode == GameMode::CLASSIC ? 13 : 0);
    EXPECT_EQ(g._CoinTime - time, k.mode == GameMode::TIMED ? 13 : 0);
    EXPECT_EQ(g._CoinBomb - bomb, k.mode == GameMode::BLAST ? 13 : 0);
    EXPECT_EQ(sm().GetScore(), 13);
}

INSTANTIATE_TEST_SUITE_P(Modes, PointsFeedQuests,
                         ::testing::Values(QuestCase{GameMode::CLASSIC, 0, 0}, QuestCase{GameMode::TIMED, 1, 0},
                                           QuestCase{GameMode::BLAST, 0, 1}, QuestCase{GameMode::CHALLENGE, 0, 0}));

TEST_F(ScoreTest, PointsWithoutAnimationShowNoPlus) {
    StartGame(GameMode::TIMED);
    sm().AddScore(5, false);
    EXPECT_FALSE(sm().scoreAnimator->activeSelf());
    EXPECT_EQ(sm().txtAnimatedText->text(), "");
    // A silent addition still counts up: 5 / 7 gives a step of 0, so the label changes only with
    // the ninth frame.
    Frames(9);
    EXPECT_EQ(shown(), "5");
    EXPECT_FALSE(sm().scoreAnimator->activeSelf());
}

TEST_F(ScoreTest, PlusLabelSumsQuickAdditionsAndGoesOneSecondAfterTheCountUp) {
    StartGame(GameMode::TIMED);
    sm().AddScore(10, true);
    EXPECT_TRUE(sm().scoreAnimator->activeSelf());
    EXPECT_EQ(sm().txtAnimatedText->text(), "+10");
    sm().AddScore(4, true);  // the squares of the same drop
    EXPECT_EQ(sm().txtAnimatedText->text(), "+14");
    Frames(30);
    sm().AddScore(1, true);  // before the first count-up has ended
    EXPECT_EQ(sm().txtAnimatedText->text(), "+15");
    // The first count-up writes its last value 9 frames in, then waits 1 s.
    Frames(38);
    EXPECT_TRUE(sm().scoreAnimator->activeSelf());
    EXPECT_EQ(sm().Scoreanim, 15);
    // Frame 69 since the first addition: 9 frames of counting plus 60 of waiting. The later +1
    // does not extend the wait.
    Frames(1);
    EXPECT_FALSE(sm().scoreAnimator->activeSelf());
    EXPECT_EQ(sm().Scoreanim, 0);
    EXPECT_EQ(shown(), "15");
    // A new addition starts a new sum.
    sm().AddScore(2, true);
    EXPECT_EQ(sm().txtAnimatedText->text(), "+2");
    EXPECT_TRUE(sm().scoreAnimator->activeSelf());
    // The third count-up (started at frame 30) ends at frame 99 and hides the label again.
    Frames(30);
    EXPECT_FALSE(sm().scoreAnimator->activeSelf());
    EXPECT_EQ(sm().Scoreanim, 0);
}

}  // namespace
