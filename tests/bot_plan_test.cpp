// The planning bot's head on boards made for the case, and the shipped level table the
// bot's figures tuned: targets for levels 1 to 120, rising, with their check points.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/BotPlan.hpp"
#include "game/core/LevelTable.hpp"
#include "game/scene/SceneData.hpp"
#include "RunCommand.hpp"

using botplan::Board;
using botplan::Cell;
using botplan::Shape;

namespace {

// A board drawn row by row: '.' empty, '#' plain, 'B' barrier, 'b' cracked barrier,
// 'R' rocket, '1'..'9' a bomb with that many drops left, 'C' a clock.
Board Draw(std::initializer_list<const char*> rows) {
    Board b(static_cast<int>(rows.size()), static_cast<int>(std::string(*rows.begin()).size()));
    int r = 0;
    for (const char* line : rows) {
        for (int c = 0; line[c]; ++c) {
            const char k = line[c];
            Cell kind = k == '#'                 ? Cell::Plain
                        : k == 'B'               ? Cell::Barrier
                        : k == 'b'               ? Cell::CrackedBarrier
                        : k == 'R'               ? Cell::Rocket
                        : k == 'C'               ? Cell::Clock
                        : (k >= '1' && k <= '9') ? Cell::Bomb
                                                 : Cell::Empty;
            b.Set(r, c, kind, k - '0');
        }
        ++r;
    }
    return b;
}

std::string Picture(const Board& b) {
    std::string s;
    for (int r = 0; r < b.rows; ++r) {
        for (int c = 0; c < b.columns; ++c) {
            switch (b.At(r, c)) {
                case Cell::Empty: s += '.'; break;
                case Cell::Plain: s += '#'; break;
                case Cell::Barrier: s += 'B'; break;
                case Cell::CrackedBarrier: s += 'b'; break;
                case Cell::Rocket: s += 'R'; break;
                case Cell::Bomb: s += 'X'; break;
                case Cell::Clock: s += 'C'; break;
            }
        }
        s += '\n';
    }
    return s;
}

const Shape kSingle{{{0, 0}}};
const Shape kBar3{{{0, 0}, {0, 1}, {0, 2}}};
const Shape kBar5{{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}}};
const Shape kSquare2{{{0, 0}, {0, 1}, {1, 0}, {1, 1}}};
const Shape kSquare3{{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}}};
// An L whose first square is not its top-left one (as some catalogue shapes have).
const Shape kHook{{{0, 0}, {1, -1}, {1, 0}}};

// Plays a plan's steps on the board: every step must fit where the plan said.
void PlayOut(Board& b, const std::vector<const Shape*>& tray, const botplan::Result& plan) {
    for (const auto& s : plan.steps) {
        ASSERT_GE(s.slot, 0);
        ASSERT_LT(s.slot, static_cast<int>(tray.size()));
        int points = 0, lines = 0, clocks = 0;
        ASSERT_TRUE(botplan::Apply(b, *tray[static_cast<size_t>(s.slot)], s.row, s.column, points, lines, clocks))
            << "slot " << s.slot << " at " << s.row << "," << s.column << "\n"
            << Picture(b);
    }
}

}  // namespace

TEST(BotPlanApply, LinesClearWithTheirItemsAndScoreAsTheGameDoes) {
    struct Case {
        const char* name;
        Board board;
        const Shape* shape;
        int row, column;
        int points, lines;
        const char* after;  // the first two rows afterwards
    };
    const Case cases[] = {
        {"a row and its bonus", Draw({"#####...", "........", "........"}), &kBar3, 0, 5, 3 + 10, 1,
         "........\n........\n"},
        {"a barrier cracks, then breaks for 10", Draw({"##B##...", "##b####.", "........"}), &kBar3, 0, 5, 3 + 10, 1,
         "..b.....\n##b####.\n"},
        {"a cracked barrier breaks for 10", Draw({"##b##...", "........", "........"}), &kBar3, 0, 5, 3 + 10 + 10, 1,
         "........\n........\n"},
        {"a rocket clears its row and column", Draw({"#R###...", "##.#####", "........"}), &kBar3, 0, 5, 3 + 10, 1,
         "........\n#..#####\n"},
        {"bombs and clocks go with their line", Draw({"3C###...", "3C......", "........"}), &kBar3, 0, 5, 3 + 10, 1,
         "........\nXC......\n"},
        {"no room: nothing changes", Draw({"######..", "........", "........"}), &kBar3, 0, 5, 0, 0,
         "######..\n........\n"},
        {"the first square aims the shape", Draw({"........", "........", "........"}), &kHook, 0, 1, 3, 0,
         ".#......\n##......\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Board b = c.board;
        int points = 0, lines = 0, clocks = 0;
        const bool fits = botplan::Apply(b, *c.shape, c.row, c.column, points, lines, clocks);
        EXPECT_EQ(fits, c.lines > 0 || c.points > 0);
        EXPECT_EQ(points, c.points);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(Picture(b).substr(0, 18), c.after);
    }
    // A rocket's row holds a barrier: the line and the rocket each give it a hit.
    Board b = Draw({"#RB##...", "........", "........"});
    int points = 0, lines = 0, clocks = 0;
    ASSERT_TRUE(botplan::Apply(b, kBar3, 0, 5, points, lines, clocks));
    EXPECT_EQ(points, 3 + 10 + 10);
    EXPECT_EQ(b.At(0, 2), Cell::Empty);
}

TEST(BotPlan, PlaysTheTrayInTheOrderThatMakesRoom) {
    // The 2x2 square fits nowhere until the bar of five clears the top row.
    const Board board =
        Draw({"###.....", "##.#####", "#######.", "#######.", "#######.", "#######.", "#######.", "#######."});
    const std::vector<const Shape*> tray{&kSquare2, &kBar5, nullptr};
    const botplan::Result plan = botplan::Plan(board, tray, {});
    ASSERT_EQ(plan.steps.size(), 2u);
    EXPECT_EQ(plan.steps[0].slot, 1);
    EXPECT_EQ(plan.steps[1].slot, 0);
    Board b = board;
    PlayOut(b, tray, plan);
}

TEST(BotPlan, KeepsRoomForTheBigSquareAndLeavesNoSingleHole) {
    // Three singles on an empty board: the plan must not wall in a cell, and must leave
    // the 3x3 square a place.
    Board b(8, 8);
    const std::vector<const Shape*> tray{&kSingle, &kBar3, &kSquare3};
    const botplan::Result plan = botplan::Plan(b, tray, {});
    ASSERT_EQ(plan.steps.size(), 3u);
    PlayOut(b, tray, plan);
    EXPECT_GT(botplan::Fitness(b, {}, 0), botplan::Fitness(Draw({".#......", "#.#.....", ".#......", "........",
                                                                 "........", "........", "........", "........"}),
                                                           {}, 0));
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            if (b.At(r, c) != Cell::Empty) continue;
            const bool shut = (r == 0 || b.At(r - 1, c) != Cell::Empty) && (r == 7 || b.At(r + 1, c) != Cell::Empty) &&
                              (c == 0 || b.At(r, c - 1) != Cell::Empty) && (c == 7 || b.At(r, c + 1) != Cell::Empty);
            EXPECT_FALSE(shut) << r << "," << c << "\n" << Picture(b);
        }
}

TEST(BotPlan, InBlastABombAboutToGoOffIsClearedFirst) {
    // The bomb at the bottom left goes off after this drop unless its row clears; the
    // single square clears it, the 2x2 square elsewhere would score the same squares.
    const Board board =
        Draw({"........", "........", "........", "........", "........", "........", "........", "1######."});
    const std::vector<const Shape*> tray{&kSquare2, &kSingle, nullptr};
    const botplan::Result plan = botplan::Plan(board, tray, {true, false});
    ASSERT_FALSE(plan.steps.empty());
    EXPECT_EQ(plan.steps[0].slot, 1);
    EXPECT_EQ(plan.steps[0].row, 7);
    EXPECT_EQ(plan.steps[0].column, 7);
    // Where every drop sets a bomb off, a drop is still planned: the game ends anyway.
    const Board doomed =
        Draw({"........", "........", "1.......", "........", "........", "........", "........", "........"});
    EXPECT_FALSE(botplan::Plan(doomed, {&kSingle, nullptr, nullptr}, {true, false}).steps.empty());
}

TEST(BotPlan, NothingFitsNoPlan) {
    const Board full = Draw({"##.", "#.#", ".##"});
    const botplan::Result plan = botplan::Plan(full, {&kSquare2, &kBar3, nullptr}, {});
    EXPECT_TRUE(plan.steps.empty());
}

// The shipped table: every level from 1 to 120 has a target, each above the one before
// (so a later level never asks for less), check points are levels of the table in rising
// order starting at 1, no more than ten levels apart up to the last one.
TEST(ShippedLevelTable, CoversLevelsOneTo120RisingWithCheckPoints) {
    SceneData data;
    ASSERT_TRUE(data.Load(SceneData::defaultAssetsDir())) << data.error;
    const LevelTable& t = LevelTable::current();
    ASSERT_GE(t._levelMode.size(), 121u) << "entries 0 (the first game's board) to 120";
    for (int level = 2; level <= 120; ++level) EXPECT_GT(t.target(level), t.target(level - 1)) << "level " << level;
    EXPECT_GT(t.target(1), 0);
    ASSERT_FALSE(t._checkPoint.empty());
    EXPECT_EQ(t._checkPoint.front(), 1);
    for (size_t i = 1; i < t._checkPoint.size(); ++i) {
        EXPECT_GT(t._checkPoint[i], t._checkPoint[i - 1]);
        EXPECT_LE(t._checkPoint[i] - t._checkPoint[i - 1], 10) << "check point " << t._checkPoint[i];
    }
    EXPECT_LE(t._checkPoint.back(), 120);
    EXPECT_GE(t._checkPoint.back(), 100);
    // Barriers rise by band up to level 100; above it boards start without (and, by the
    // item schedule, without rockets).
    for (int level = 2; level <= 100; ++level) EXPECT_GE(t.barriers(level), t.barriers(level - 1)) << level;
    EXPECT_EQ(t.barriers(1), 0);
    EXPECT_EQ(t.barriers(100), 10);
    EXPECT_EQ(t.barriers(101), 0);
}

// The planning bot through the pointer path: whole Blast games (the bombs end them), and
// bounded runs of the other two modes, where it lasts far longer (in Time mode the clocks
// it clears keep the countdown going): the drops come without a stall, the game never
// refuses one, and in Level mode the levels pass.
TEST(PlanningBot, PlaysEveryModeThroughThePointer) {
    // A folder of this run's own: runs of the suite side by side must not share profiles.
    std::string tmpl = ::testing::TempDir() + "plan-bot-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    const std::string base = tmpl + "/";
    // A fresh profile for every run, each in a folder of its own: the three run side by side.
    auto command = [&](const std::string& args, const std::string& name) {
        std::filesystem::remove_all(base + name);
        return std::string(GAME_BINARY) + " --bot-skill plan --seed 5 " + args + " --data-dir " + base + name +
               " --trace " + base + name + ".trace 2>&1";
    };
    auto count = [&](const std::string& name, const std::string& event) {
        const auto r = RunCommand("grep -cE ' " + event + "( |$)' " + base + name + ".trace");
        return r.out.empty() ? 0 : std::stoi(r.out);
    };
    const auto runs = RunCommandsTogether({command("--bot 2 --mode blast", "blast"),
                                           command("--bot 1 --mode time --frames 3000", "time"),
                                           command("--bot 1 --mode level --frames 4000", "level")});
    const auto &blast = runs[0], &time = runs[1], &level = runs[2];
    EXPECT_EQ(blast.code, 0) << blast.out.substr(0, 2000);
    EXPECT_NE(blast.out.find("games: 2"), std::string::npos) << blast.out.substr(0, 2000);
    EXPECT_GE(count("blast", "end BOMB_COUNTER_ZERO"), 2);
    EXPECT_EQ(time.code, 0) << time.out.substr(0, 2000);
    EXPECT_GE(count("time", "drop"), 60);
    EXPECT_EQ(level.code, 0) << level.out.substr(0, 2000);
    EXPECT_GE(count("level", "level pass"), 2) << "the first game's board and level 1 at least";
    for (const auto* r : {&blast, &time, &level})
        EXPECT_EQ(r->out.find("bot:"), std::string::npos) << "a stall or a planned drop the game refused\n" << r->out;

    const auto alone = RunCommand(std::string(GAME_BINARY) + " --bot-skill plan 2>&1");
    EXPECT_EQ(alone.code, 2);
    const auto wrong = RunCommand(std::string(GAME_BINARY) + " --bot 1 --bot-skill clever 2>&1");
    EXPECT_EQ(wrong.code, 2);
    EXPECT_NE(wrong.out.find("--bot-skill: expected greedy, plan or person, got clever"), std::string::npos)
        << wrong.out;
    std::filesystem::remove_all(tmpl);
}

namespace {
// A Level run of the bot on a fresh profile: its summary, and its drops' times (seconds
// of game time) from the trace.
struct BotRun {
    CommandResult result;
    std::vector<double> drops;
    double pointsADrop = 0;
};
BotRun RunLevelBot(const std::string& skill, int seed, int frames, const std::string& name) {
    const std::string base = ::testing::TempDir() + "person-bot-" + name;
    std::filesystem::remove_all(base);
    BotRun r;
    r.result = RunCommand(std::string(GAME_BINARY) + " --bot 1 --mode level --bot-skill " + skill + " --seed " +
                          std::to_string(seed) + " --frames " + std::to_string(frames) + " --data-dir " + base +
                          " --trace " + base + ".trace 2>&1");
    std::ifstream trace(base + ".trace");
    for (std::string line; std::getline(trace, line);) {
        std::istringstream words(line);
        double t = 0;
        std::string event;
        if (words >> t >> event && event == "drop") r.drops.push_back(t);
    }
    const auto at = r.result.out.find("points a drop: ");
    if (at != std::string::npos) r.pointsADrop = std::stod(r.result.out.substr(at + 15));
    return r;
}
}  // namespace

// The person bot plays at a person's pace on the game's clock: never two drops closer than
// its shortest pause (0.9 s), about 0.4 drops a second over a run with its pause screen,
// its trip to the background and its level passes; its choices and pauses come from the
// seed, so a seed replays the same drops at the same times and another seed plays other
// ones; it makes fewer points a drop than the planning bot.
TEST(PersonBot, PlaysLevelModeAtAPersonsPaceAndReplaysBySeed) {
    const BotRun a = RunLevelBot("person", 5, 15000, "a");
    ASSERT_EQ(a.result.code, 0) << a.result.out.substr(0, 2000);
    EXPECT_EQ(a.result.out.find("bot:"), std::string::npos) << "a stall or a chosen drop the game refused\n"
                                                            << a.result.out;
    ASSERT_GE(a.drops.size(), 40u) << a.result.out;
    for (size_t i = 1; i < a.drops.size(); ++i)
        EXPECT_GE(a.drops[i] - a.drops[i - 1], 0.9 - 0.002) << "drop " << i << " at " << a.drops[i];
    const double seconds = a.drops.back() - a.drops.front();
    const double rate = static_cast<double>(a.drops.size() - 1) / seconds;
    EXPECT_GT(rate, 0.3) << seconds;
    EXPECT_LT(rate, 0.5) << seconds;

    const BotRun again = RunLevelBot("person", 5, 15000, "again");
    EXPECT_EQ(again.drops, a.drops) << "the same seed, the same drops at the same times";
    EXPECT_EQ(again.pointsADrop, a.pointsADrop);
    const BotRun other = RunLevelBot("person", 6, 15000, "other");
    EXPECT_NE(other.drops, a.drops);

    const BotRun plan = RunLevelBot("plan", 5, 4000, "plan");
    ASSERT_GT(plan.pointsADrop, 0) << plan.result.out;
    ASSERT_GT(a.pointsADrop, 0) << a.result.out;
    EXPECT_LT(a.pointsADrop, plan.pointsADrop);
}
