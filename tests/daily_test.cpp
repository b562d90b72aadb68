// The daily game: the day and its seed, the log and its checks, the server's replay of a
// submitted log (accepted and ranked, or refused with its reason), the client's game
// through the DAILY button to the server and back, the replay viewer, and a game killed
// mid-way that resumes on its day and is dropped on the next.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/Drive.hpp"
#include "engine/components.hpp"
#include "game/core/ShapeInfo.hpp"
#include "game/daily/DailyVerify.hpp"
#include "game/daily/DailyWorld.hpp"
#include "game/online/DailyClient.hpp"
#include "game/online/DailyRules.hpp"
#include "game/shell/stack/StackManager.hpp"
#include "GameFixture.hpp"
#include "RunCommand.hpp"
#include "server/Daily.hpp"
#include "ServerProcess.hpp"
#include "StoreServices.hpp"

using nlohmann::json;
using testserver::kToken;
using testserver::ServerProcess;

namespace {

// DailyServerFlags writes this same text to the server's secret file, so a seed worked out here
// with SeedOf is the one the server must give out.
const std::string kSecret = "test-secret-of-the-day";
const std::string kDay = "2027-01-02";
// Reads kDay, so it must stay below it: constants in one file are set in the order they are
// written. Noon leaves 12 hours on either side, so adding 600 seconds stays on the day and adding
// 86400 lands at noon on the next.
const long long kNow = *daily::ParseDay(kDay) * 86400LL + 12 * 3600;  // noon UTC

// A file that can't be opened reads as an empty string, which the callers then meet as a failed
// parse or search. Binary mode keeps the bytes as written, so the size is that of the file.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The pointer events of a drop of the first tray shape that fits somewhere, at the first
// cell (in grid order) where it fits; empty when none fits or the tray is locked.
std::vector<eng::PointerInput> NextDrop() {
    // Both come from statics, so the same player works in a bare daily::World and in the whole
    // app. Either may be null while a scene is still loading.
    GamePlay* gp = GamePlay::_gameplay;
    BlockShapeSpawner* sp = BlockShapeSpawner::_blockShape;
    if (!gp || !sp || gp->_checkNoTouch2Block) return {};
    for (size_t slot = 0; slot < sp->ShapeContainers.size(); ++slot) {
        ShapeInfo* s = BlockShapeSpawner::ShapeIn(sp->ShapeContainers[slot]);
        if (!s || !s->firstBlock.block) continue;
        // A shape whose image takes no raycasts can't be picked up by a press, so its slot is
        // passed over.
        if (auto* img = s->object().Get<eng::Image>(); img && !img->raycastTarget) continue;
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c) {
                bool fits = true;
                for (auto& q : s->ShapeBlocks) {
                    // The shape's first block lands on (r, c) and the others keep their offset
                    // from it. With the first block at row 1, column 0 of the shape and r = 4, c =
                    // 3, a block at row 0, column 2 of the shape needs cell (3, 5).
                    Block* b = gp->cellAt(r + q.rowID - s->firstBlock.rowID, c + q.columnID - s->firstBlock.columnID);
                    // A null cell rules the position out just as a filled one does; the offsets
                    // can point past the 8 by 8 grid.
                    if (!b || b->isFilled) fits = false;
                }
                if (!fits) continue;
                std::string err;
                // The error text is dropped. If no events come back, Player treats it like a tray
                // with nothing to drop and looks again after its next wait.
                return drive::DropEvents(static_cast<int>(slot), r, c, err);
            }
    }
    return {};
}

// One frame's input of a player who drops a fitting shape every `every` frames.
struct Player {
    // Events of the drop in progress, handed out one per frame from the front.
    std::deque<eng::PointerInput> pending;
    int idle = 0;
    int every = 36;
    eng::FrameInput Next() {
        eng::FrameInput in;
        // The wait counts frames with an empty queue, so it starts after the last event of a drop.
        // With 36, the 36th idle call looks for a drop and sends its first event in that same
        // frame. When nothing fits, the count starts over and the next look is 36 frames later.
        if (pending.empty() && ++idle >= every) {
            idle = 0;
            for (auto& e : NextDrop()) pending.push_back(e);
        }
        // One event per frame keeps the press, the moves and the release on separate frames, as a
        // finger would give them.
        if (!pending.empty()) {
            in.pointer.push_back(pending.front());
            pending.pop_front();
        }
        return in;
    }
};

// One entry per cell in grid order: empty for a free cell, the sprite's name for a filled one, "?"
// for a filled one without a sprite. Without a game the list itself is empty. PlayWorld notes
// boards by kind() instead, so lists from the two are not comparable.
std::vector<std::string> BoardKinds() {
    std::vector<std::string> k;
    if (GamePlay* gp = GamePlay::_gameplay)
        for (Block* b : gp->blockGrid) {
            const eng::Image* img = b->blockImage.get();
            k.push_back(b->isFilled ? (img && img->sprite() ? img->sprite()->name : "?") : "");
        }
    return k;
}

// A daily game of `seed` played to its end in a world of its own, with its log.
// With `boards`, the board after each frame `at` it names is kept in it.
daily::Log PlayWorld(std::uint32_t seed, const std::string& day, const std::string& scratch,
                     std::map<long, std::vector<std::string>>* boards = nullptr) {
    daily::Log log;
    log.day = day;
    log.seed = seed;
    daily::World w;
    std::string err;
    // An EXPECT because gtest's ASSERT macros return without a value and this function returns a
    // log.
    EXPECT_TRUE(w.Build(seed, scratch, {}, err)) << err;
    Player p;
    // The bound stops a game that does not end from hanging the suite. The log then has ended
    // false, which the tests assert on before using it.
    while (!w.over() && w.frame() < 20000) {
        eng::FrameInput in = p.Next();
        // The events are stamped with the frame number read before Tick, the frame that is about
        // to use them. Stamping them after it would shift the whole log against the game.
        for (auto& e : daily::World::EventsOf(in, w.frame())) log.events.push_back(e);
        w.Tick(in);
        // The keys the caller put in the map choose the frames; count() looks without adding a
        // key. The number is read after Tick, so a board is filed under the counter value that
        // Replay is later asked to stop at.
        if (boards && boards->count(w.frame()) && GamePlay::_gameplay)
            for (Block* b : GamePlay::_gameplay->blockGrid)
                (*boards)[w.frame()].push_back(b->isFilled ? b->kind() : std::string());
    }
    log.ended = w.over();
    log.endFrame = w.overFrame();
    log.score = w.score();
    return log;
}

}  // namespace

// ---------------------------------------------------------------- rules -----------

TEST(DailyRules, DaysReadBackAndSeedsAreTheDaysOwn) {
    // The epochs sit on the edges: 86399 is the last second of day 0, so 1 second is left, and
    // 4102444799 is the last second of 2099. 951782400 is the leap day of 2000, a century year
    // that has one because 400 divides it.
    struct Case {
        long long epoch;
        const char* day;
        long long toNext;
    } cases[] = {{0, "1970-01-01", 86400},
                 {86399, "1970-01-01", 1},
                 {kNow, "2027-01-02", 12 * 3600},
                 {951782400, "2000-02-29", 86400},
                 {4102444799, "2099-12-31", 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(daily::DayText(daily::DayOf(c.epoch)), c.day) << c.epoch;
        // ParseDay gives an optional, so a refused day differs from 1970-01-01, whose day number
        // is 0.
        EXPECT_EQ(daily::ParseDay(c.day), daily::DayOf(c.epoch)) << c.day;
        EXPECT_EQ(daily::SecondsToNextDay(c.epoch), c.toNext) << c.epoch;
    }
    // In turn: a day and a month that don't exist, a short year, a short day, wrong separators, no
    // text, and a date before day 0.
    for (const char* bad : {"2027-02-30", "2027-13-01", "27-01-02", "2027-01-2", "2027/01/02", "", "1969-12-31"})
        EXPECT_FALSE(daily::ParseDay(bad)) << bad;
    // The same day gives the same seed to everyone; the next day, or another secret, another.
    EXPECT_EQ(daily::SeedOf(kSecret, kDay), daily::SeedOf(kSecret, kDay));
    EXPECT_NE(daily::SeedOf(kSecret, kDay), daily::SeedOf(kSecret, "2027-01-03"));
    EXPECT_NE(daily::SeedOf(kSecret, kDay), daily::SeedOf(kSecret + "x", kDay));
    // 3 * 3600 + 7 * 60 + 5 = 11225 seconds, with each part padded to two digits.
    EXPECT_EQ(daily::Countdown(3 * 3600 + 7 * 60 + 5), "03:07:05");
}

TEST(DailyRules, HmacMatchesTheStandardsVectors) {
    auto hex = [](const std::array<std::uint8_t, 32>& h) {
        std::string s;
        // Two hex digits and the closing zero byte that snprintf writes.
        char b[3];
        for (auto v : h) {
            std::snprintf(b, sizeof b, "%02x", v);
            s += b;
        }
        return s;
    };
    EXPECT_EQ(hex(daily::Sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // 1000 bytes run over many 64-byte blocks, so this covers carrying the state from block to
    // block, which the three bytes of "abc" do not.
    EXPECT_EQ(hex(daily::Sha256(std::string(1000, 'a'))),
              "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3");
    // A 4-byte key is shorter than the 64-byte block and is padded with zeros; the 131-byte key
    // below takes the other path and is hashed down first.
    EXPECT_EQ(hex(daily::HmacSha256("Jefe", "what do ya want for nothing?")),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    EXPECT_EQ(
        hex(daily::HmacSha256(std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First")),
        "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
}

TEST(DailyRules, LogsReadBackAndBadOnesAreNamed) {
    daily::Log log;
    log.day = kDay;
    // Above 2147483647, so a seed that passed through a signed 32-bit number on the way would not
    // come back the same.
    log.seed = 4000000000u;
    // 845.2 has no exact binary form, so the text must carry enough digits to give back the same
    // float. The two events on frame 12 show that frames may repeat; they just may not go back.
    log.events = {{3, daily::Event::Down, 200.5f, 1525},  {4, daily::Event::Move, 173.25f, 845.2f},
                  {5, daily::Event::Up, 173.25f, 845.2f}, {9, daily::Event::Back, 0, 0},
                  {12, daily::Event::Background, 0, 0},   {12, daily::Event::Foreground, 0, 0}};
    log.ended = true;
    log.endFrame = 3751;
    log.score = 57;
    std::string why;
    auto back = daily::Log::Parse(log.Text(), why);
    ASSERT_TRUE(back) << why;
    // Comparing the texts covers every field that Text writes at once; the two checks below name
    // the ones most easily lost to rounding or overflow.
    EXPECT_EQ(back->Text(), log.Text());
    EXPECT_EQ(back->events[1].y, 845.2f);  // coordinates exactly
    EXPECT_EQ(back->seed, 4000000000u);

    const std::string head = log.HeaderText();
    // Each text breaks one rule, and why is a part of the message it must give. The header without
    // its last newline counts as cut short. "end 4 5" puts the end on frame 4, before the event on
    // frame 5. 4294967296 is 2 to the 32nd, one more than a 32-bit seed can hold.
    struct Case {
        std::string text;
        const char* why;
    } cases[] = {
        {"", "no full header"},
        {"blockpuzzle-daily 2\n", "not a daily log"},
        {head.substr(0, head.size() - 1), "cut short"},
        {head + "3 d 1 2\n2 u 1 2\n", "out of frame order"},
        {head + "3 x 1 2\n", "unknown event kind"},
        {head + "3 d 1\n", "expected FRAME d X Y"},
        {head + "3 d nan 2\n", "expected FRAME d X Y"},
        {head + "3 b 1 2\n", "expected FRAME b"},
        {head + "end 10 5\n11 d 1 2\n", "after the end"},
        {head + "5 d 1 2\nend 4 5\n", "before the last event"},
        {head + "999999999 d 1 2\n", "after frame"},
        {"blockpuzzle-daily 1\nday 2027-02-30\nseed 1\nrules 1\n", "expected day"},
        {"blockpuzzle-daily 1\nday 2027-01-02\nseed 4294967296\nrules 1\n", "expected seed"},
    };
    for (const auto& c : cases) {
        std::string w;
        EXPECT_FALSE(daily::Log::Parse(c.text, w)) << c.text;
        EXPECT_NE(w.find(c.why), std::string::npos) << c.text << " -> " << w;
    }
    // A log of a game still going reads, without its end.
    auto open = daily::Log::Parse(head + "3 d 1 2\n", why);
    ASSERT_TRUE(open) << why;
    EXPECT_FALSE(open->ended);
}

TEST(DailyRules, StreakCountsDaysInARow) {
    // last and today are day numbers. next is the streak once today's game is counted, current the
    // one that stands now. With last 97 and today 100, a streak of 9 stands at 0 and today's game
    // makes it 1.
    struct Case {
        long last;
        int streak;
        long today;
        int next, current;
    } cases[] = {
        {-10, 0, 100, 1, 0},  // never played
        {99, 4, 100, 5, 4},   // yesterday: goes on (and stands until today is played)
        {100, 5, 100, 5, 5},  // today again: practice, unchanged
        {97, 9, 100, 1, 0},   // a day missed: starts again
    };
    for (const auto& c : cases) {
        EXPECT_EQ(daily::NextStreak(c.last, c.streak, c.today), c.next) << c.last;
        EXPECT_EQ(daily::CurrentStreak(c.last, c.streak, c.today), c.current) << c.last;
    }
    EXPECT_NE(daily::ShareText(kDay, 812, 3).find("812"), std::string::npos);
    EXPECT_NE(daily::ShareText(kDay, 812, 3).find("3 days in a row"), std::string::npos);
}

// ---------------------------------------------------------------- the check --------

class DailyVerifyTest : public ::testing::Test {
protected:
    // One game is played for the whole suite, since a full game is the slow part. The scratch
    // folder goes when this returns; the log lives in memory and doesn't need it.
    static void SetUpTestSuite() {
        TempDir d;
        played = new daily::Log(PlayWorld(daily::SeedOf(kSecret, kDay), kDay, d.path + "/w"));
    }
    static void TearDownTestSuite() {
        delete played;
        played = nullptr;
    }
    // Shared by the suite's tests, so they must leave it as it is: each one that alters a log
    // works on a copy.
    static daily::Log* played;
    TempDir dir;
};
daily::Log* DailyVerifyTest::played = nullptr;

TEST_F(DailyVerifyTest, AGamesOwnLogPassesAndEveryAlteredOneIsRefusedWithItsReason) {
    ASSERT_TRUE(played->ended);
    // A game with few points or events would leave the altered logs below little to differ in, so
    // a weak player fails here and not in a puzzling way later.
    ASSERT_GT(played->score, 20) << "the player should have scored";
    ASSERT_GT(played->events.size(), 20u);
    const std::uint32_t seed = daily::SeedOf(kSecret, kDay);
    // The empty braces take the default bounds. This pass has to come first: it shows that the
    // refusals below are due to the change made in each case.
    daily::Verdict ok = daily::Verify(*played, kDay, seed, {}, dir.path + "/v");
    EXPECT_TRUE(ok.ok) << ok.error;
    EXPECT_EQ(ok.score, played->score);
    EXPECT_FALSE(std::filesystem::exists(dir.path + "/v"));  // the scratch folder goes

    // Returns a reference into the log it is given, so assigning to the result edits that log. The
    // fallback to front() needs a log that is not empty, which the size check above ensures.
    auto firstDown = [](daily::Log& l) -> daily::Event& {
        for (auto& e : l.events)
            if (e.kind == daily::Event::Down) return e;
        return l.events.front();
    };
    // change may alter the log, the bounds or both, and why is a part of the expected reason.
    // Checking the reason as well as the refusal shows that the intended check caught the log and
    // not another one before it.
    struct Case {
        const char* name;
        std::function<void(daily::Log&, daily::Bounds&)> change;
        const char* why;
    } cases[] = {
        {"one event changed: the first press misses the tray",
         [&](daily::Log& l, daily::Bounds&) { firstDown(l).y = 300; }, "the replay"},
        {"a higher score claimed", [](daily::Log& l, daily::Bounds&) { l.score += 1; }, "the log claims"},
        {"another day's seed", [](daily::Log& l, daily::Bounds&) { l.seed = daily::SeedOf(kSecret, "2027-01-01"); },
         "seed is not the seed of 2027-01-02"},
        {"another day", [](daily::Log& l, daily::Bounds&) { l.day = "2027-01-01"; }, "another day"},
        {"other rules", [](daily::Log& l, daily::Bounds&) { l.rules += 1; }, "rules"},
        {"no end", [](daily::Log& l, daily::Bounds&) { l.ended = false; }, "no end"},
        {"an end on another frame", [](daily::Log& l, daily::Bounds&) { l.endFrame += 30; }, "ends on frame"},
        {"over the frame bound", [](daily::Log& l, daily::Bounds& b) { b.maxFrames = l.endFrame - 1; }, "frames"},
        {"over the CPU bound", [](daily::Log&, daily::Bounds& b) { b.maxCpuSeconds = 1e-6; }, "s of CPU"},
    };
    for (const auto& c : cases) {
        // Fresh copies each time, so a case starts from the log that passed and from the default
        // bounds, without the changes of the case before.
        daily::Log l = *played;
        daily::Bounds b;
        c.change(l, b);
        daily::Verdict v = daily::Verify(l, kDay, seed, b, dir.path + "/v");
        EXPECT_FALSE(v.ok) << c.name;
        EXPECT_NE(v.error.find(c.why), std::string::npos) << c.name << ": " << v.error;
    }
}

// The server's check skips what only a watcher sees; the game it replays is the one that
// was played, to the frame and the score, and on the way to them every cell of the board
// is the played one, with or without what a watcher sees.
TEST_F(DailyVerifyTest, TheCheckReplaysThePlayedGamesBoardsFrameAndScore) {
    // The suite's game again, with its boards at a quarter, a half and three quarters of
    // it and on its last frame before the end.
    const std::uint32_t seed = daily::SeedOf(kSecret, kDay);
    const long end = played->endFrame;
    // The frames must be known before the game is played, so they come from the suite's game. With
    // an end on frame 1000 they are 250, 500, 750 and 999; the last stays short of the end itself.
    std::map<long, std::vector<std::string>> boards{{end / 4, {}}, {end / 2, {}}, {end * 3 / 4, {}}, {end - 1, {}}};
    const daily::Log log = PlayWorld(seed, kDay, dir.path + "/w", &boards);
    ASSERT_TRUE(log.ended);
    // The same seed and the same player must give the same game. If they did not, the frames
    // picked above would no longer be the fractions they stand for.
    ASSERT_EQ(log.endFrame, end);
    daily::Verdict checked = daily::Verify(log, kDay, seed, {}, dir.path + "/v");
    ASSERT_TRUE(checked.ok) << checked.error;
    EXPECT_EQ(checked.score, log.score);
    EXPECT_EQ(checked.frames, log.endFrame);
    long squares = 0;
    for (const auto& [frame, board] : boards) {
        ASSERT_EQ(board.size(), 64u) << frame;
        // An empty string is a free cell, so 64 less their count is the number of filled ones. The
        // sum is checked after the loop so that matching empty boards can't pass the test.
        squares += 64 - std::count(board.begin(), board.end(), std::string());
        for (bool watched : {false, true}) {
            // Replays the log as far as the given frame and hands back the board there, once
            // without and once with what a watcher sees. Both must equal the board noted during
            // play.
            daily::Verdict v = daily::Replay(log, frame, dir.path + "/r", watched);
            EXPECT_EQ(v.frames, frame);
            EXPECT_EQ(v.board, board) << "frame " << frame << (watched ? ", watched" : ", unwatched");
        }
    }
    EXPECT_GT(squares, 8) << "boards with squares on them";
    EXPECT_TRUE(eng::ParticleEffect::shown()) << "the check leaves the particles on for the game";
}

// ---------------------------------------------------------------- the server -------

namespace {
std::vector<std::string> DailyServerFlags(const TempDir& d, long long now) {
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before a server is started with the flags.
    std::ofstream(d.path + "/secret") << kSecret << "\n";
    return {"--daily-secret-file", d.path + "/secret", "--now", std::to_string(now)};
}
// The result is empty when no answer came, so callers assert on it before they read the status.
httplib::Result Submit(const ServerProcess& s, long long id, const std::string& name, const std::string& log) {
    httplib::Client c("127.0.0.1", s.port);
    // The answer to an accepted log carries its checked score and position, so it has to wait for
    // the replay of a whole game.
    c.set_read_timeout(30, 0);
    json body{{"id", id}, {"uname", name}, {"log", log}};
    return c.Post(("/daily/submit/" + std::string(kToken)).c_str(), body.dump(), "application/json");
}
// Adds the token as the last part of the path and puts the HTTP status into the body, so one value
// serves for both checks. No answer gives a null json, which then fails the caller's status check.
// The body must be a JSON object for the status to be added.
json Get(const ServerProcess& s, const std::string& path) {
    httplib::Client c("127.0.0.1", s.port);
    auto r = c.Get((path + "/" + kToken).c_str());
    if (!r) return nullptr;
    json j = json::parse(r->body, nullptr, false);
    j["status"] = r->status;
    return j;
}
}  // namespace

TEST_F(DailyVerifyTest, TheServerRanksAPlayedLogAndRefusesAlteredOnesWithTheirReason) {
    TempDir cfg;
    ServerProcess s(DailyServerFlags(cfg, kNow));
    ASSERT_GT(s.port, 0);
    json seed = Get(s, "/daily/seed");
    ASSERT_EQ(seed["status"], 200);
    EXPECT_EQ(seed["day"], kDay);
    // Read as unsigned 32-bit, since a seed may use the whole of that range.
    EXPECT_EQ(seed["seed"].get<std::uint32_t>(), daily::SeedOf(kSecret, kDay));
    EXPECT_EQ(seed["rules"], daily::kRulesVersion);
    EXPECT_EQ(seed["next_in"], 12 * 3600);

    auto r = Submit(s, 7, "Ann", played->Text());
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
    json ok = json::parse(r->body);
    EXPECT_EQ(ok["score"], played->score);
    EXPECT_EQ(ok["position"], 1);
    // The day's first game counts; another one of the same player does not.
    r = Submit(s, 7, "Ann", played->Text());
    ASSERT_TRUE(r);
    // The very log that was just accepted is sent again, so the refusal can be due to nothing but
    // the player's earlier game.
    EXPECT_EQ(r->status, 409);

    // Each case has a player id of its own, and none is 7. Otherwise the rule of one game a day
    // could answer 409 before the log is looked at.
    struct Case {
        long long id;
        std::string log;
        int status;
        const char* why;
    };
    daily::Log changed = *played, higher = *played, other = *played;
    // Moves the first press off the tray and leaves the rest alone, so the log still reads well
    // and it is the replay that comes out different.
    for (auto& e : changed.events)
        if (e.kind == daily::Event::Down) {
            e.y = 300;
            break;
        }
    higher.score += 5;
    other.seed = daily::SeedOf(kSecret, "2027-01-01");
    const std::string text = played->Text();
    // Cuts at the last "end ", which leaves whole lines: a well-formed log of a game still going.
    // It reads, so it is refused with 422 by the check and not with 400 by the parser.
    const std::string withoutEnd = text.substr(0, text.rfind("end "));
    // 400 is for a log that can't be read, 422 for one that reads but does not hold up.
    std::vector<Case> cases = {
        {8, changed.Text(), 422, "the replay"},
        {9, higher.Text(), 422, "the log claims"},
        {10, other.Text(), 422, "seed is not the seed"},
        {11, text.substr(0, text.size() / 2), 400, "bad log"},
        {12, withoutEnd, 422, "no end"},
    };
    for (const auto& c : cases) {
        auto res = Submit(s, c.id, "Bob", c.log);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status) << c.why << ": " << res->body;
        json j = json::parse(res->body, nullptr, false);
        // Stops here if the answer is not an object with an error, because the next line reads
        // that field as a string.
        ASSERT_TRUE(j.is_object() && j.contains("error")) << res->body;
        EXPECT_NE(j["error"].get<std::string>().find(c.why), std::string::npos) << j["error"];
    }
    // A bad shape of request is named too.
    for (auto [body, why] : {std::pair{std::string("[1]"), "not a JSON object"},
                             std::pair{json{{"id", 0}, {"uname", "A"}, {"log", text}}.dump(), "bad id"},
                             std::pair{json{{"id", 3}, {"uname", "A;drop"}, {"log", text}}.dump(), "bad name"}}) {
        // Submit builds a well-formed object, so these bodies are posted directly; one of them is
        // an array.
        httplib::Client c("127.0.0.1", s.port);
        auto res = c.Post(("/daily/submit/" + std::string(kToken)).c_str(), body, "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400);
        EXPECT_NE(res->body.find(why), std::string::npos) << res->body;
    }

    // Only the checked game is on the list, with the player's own rank.
    json top = Get(s, "/daily/top/" + kDay + "/7");
    ASSERT_EQ(top["status"], 200);
    // One entry after all the requests above: neither the refused logs nor the repeated game left
    // anything in the list.
    ASSERT_EQ(top["list"].size(), 1u);
    EXPECT_EQ(top["list"][0]["uname"], "Ann");
    EXPECT_EQ(top["list"][0]["score"], played->score);
    ASSERT_EQ(top["mine"].size(), 1u);
    EXPECT_EQ(top["mine"][0]["position"], 1);
    // The stored log is the one sent, the best's as the player's.
    json best = Get(s, "/daily/replay/" + kDay + "/0");
    // Id 0 in the path asks for the day's best game, any other id for that player's own.
    ASSERT_EQ(best["status"], 200);
    EXPECT_EQ(best["log"], text);
    EXPECT_EQ(Get(s, "/daily/replay/" + kDay + "/7")["log"], text);
    // Player 8's altered log was refused, so there is nothing stored to give back.
    EXPECT_EQ(Get(s, "/daily/replay/" + kDay + "/8")["status"], 404);
    EXPECT_EQ(Get(s, "/daily/top/2027-01-03/7")["status"], 404);  // a day to come
    EXPECT_EQ(Get(s, "/daily/top/bad/7")["status"], 400);

    // The next day has its own seed, and yesterday's log is refused.
    ServerProcess tomorrow(DailyServerFlags(cfg, kNow + 86400));
    json next = Get(tomorrow, "/daily/seed");
    EXPECT_EQ(next["day"], "2027-01-03");
    EXPECT_NE(next["seed"], seed["seed"]);
    auto late = Submit(tomorrow, 7, "Ann", text);
    ASSERT_TRUE(late);
    // The log is the one accepted for the day before; its day alone now makes it fail.
    EXPECT_EQ(late->status, 422);
    EXPECT_NE(late->body.find("another day"), std::string::npos) << late->body;
}

TEST(DailyServer, WithoutASecretTheDailyEndpointsSaySo) {
    // Started without DailyServerFlags, so the server has no secret to make a seed from.
    ServerProcess s;
    json seed = Get(s, "/daily/seed");
    EXPECT_EQ(seed["status"], 503);
    EXPECT_NE(seed["error"].get<std::string>().find("not set up"), std::string::npos);
    httplib::Client c("127.0.0.1", s.port);
    // A wrong token gets 403 even though nothing is set up, so the token is looked at before the
    // 503 is given.
    auto r = c.Get("/daily/seed/wrongtoken");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 403);
}

// ---------------------------------------------------------------- the client -------

class DailyClientTest : public GameFixture {
protected:
    TempDir cfg;
    // Pass the time the server was started with, or the two disagree on the day. The ASSERT on
    // Init returns from this helper alone; the test that called it carries on.
    void StartAt(const ServerProcess& s, long long now) {
        ReturningPlayer();
        app = std::make_unique<GameApp>();
        Options o;
        o.headless = true;
        o.dataDir = dir.path;
        // The app's own seed. It has no part in the day's game, which must show the seed from the
        // server.
        o.seed = 3;
        o.leaderboardBase = s.base();
        o.timeBase = s.base();
        o.token = kToken;
        o.now = now;
        std::string err;
        ASSERT_TRUE(app->Init(o, err)) << err;
        Settle();
    }
    // Frames until no request is out (bounded); the first frames let a new scene start.
    void Settle(int maxFrames = 300) {
        Frames(2);
        // Gives up quietly after maxFrames; a request that is still out then shows up in the
        // checks that follow.
        for (int n = 0; n < maxFrames && eng::net::Http::instance().inFlight() > 0; ++n) Frames(1);
        Frames(1);
    }
    // Taps the shown object; false when there is none.
    bool Tap(const std::string& name) {
        // The error text is dropped because a missing object is a normal answer here: callers use
        // the false to try another name or let a frame pass.
        std::string err;
        auto ev = drive::TapEvents(name, err);
        if (ev.empty()) return false;
        for (auto& e : ev) {
            eng::FrameInput in;
            in.pointer.push_back(e);
            Frames(1, in);
        }
        return true;
    }
    // Presses a fixed point instead of a named object; the replay's controls are reached this way.
    void TapAt(float x, float y) {
        eng::FrameInput in;
        in.pointer.push_back({eng::PointerInput::Down, {x, y}});
        Frames(1, in);
        // Replaces the list instead of adding to it, so the second frame carries the release
        // without the press again.
        in.pointer = {{eng::PointerInput::Up, {x, y}}};
        Frames(1, in);
    }
    std::string Top() {
        StackManager* sm = StackManager::instance;
        auto n = sm ? sm->ScreenNames() : std::vector<std::string>{};
        return n.empty() ? "" : n.front();
    }
    json Dump() { return json::parse(DumpState(*app)); }
};

TEST_F(DailyClientTest, ADailyGameIsSentCheckedRankedAndWatchedToTheSameEnd) {
    ServerProcess s(DailyServerFlags(cfg, kNow));
    StartAt(s, kNow);
    ASSERT_GT(eng::PrefStore::current().GetInt("u_id", -1), 0) << "logged in";
    ASSERT_TRUE(Tap("BtnDaily"));
    Settle();
    ASSERT_EQ(app->session(), GameApp::Session::Daily);
    // The session is already the daily one while its scene may still be starting, so up to 30
    // frames are allowed for the board to appear.
    for (int i = 0; i < 30 && !GamePlay::_gameplay; ++i) Frames(1);
    json d = Dump();
    EXPECT_EQ(d["mode"], "DAILY");
    EXPECT_EQ(d["daily"]["seed"].get<std::uint32_t>(), daily::SeedOf(kSecret, kDay));
    EXPECT_TRUE(d["daily"]["counts"].get<bool>());
    EXPECT_EQ(d["objects"].count("SkillsBar"), 0u) << "no skills in the day's game";

    // Played to its end; the board is noted on the way.
    Player p;
    std::map<long, std::vector<std::string>> boards;  // every 100 frames
    // Stays at -1 if the loop runs into its frame bound, and the ASSERT after the loop reports it.
    long overFrame = -1, score = 0;
    while (app->session() == GameApp::Session::Daily && app->dailyWorld()->frame() < 10000) {
        // Noted before the frame's input is applied, under the counter value of that moment; the
        // replay below is stopped at the same value and compared. Nothing is noted once the game
        // is over, as the end wipes the board.
        if (app->dailyWorld()->frame() % 100 == 0 && !app->dailyWorld()->over())
            boards[app->dailyWorld()->frame()] = BoardKinds();
        if (app->dailyWorld()->over()) {
            overFrame = app->dailyWorld()->overFrame();
            score = app->dailyWorld()->score();
            break;
        }
        Frames(1, p.Next());
    }
    ASSERT_GT(overFrame, 0);
    ASSERT_GT(score, 20);
    // The board half-way through, before the end's wipe.
    ASSERT_GT(boards.size(), 4u);
    // The middle one of the noted frames. With 38 boards, frames 0 to 3700, the index is 19 and
    // the frame 1900.
    const long midFrame = std::next(boards.begin(), static_cast<long>(boards.size() / 2))->first;
    const std::vector<std::string> boardMid = boards[midFrame];
    ASSERT_EQ(boardMid.size(), 64u);
    EXPECT_GT(std::count_if(boardMid.begin(), boardMid.end(), [](auto& k) { return !k.empty(); }), 0);
    EXPECT_EQ(Top(), "GameOver");
    EXPECT_EQ(Dump()["popupText"].dump().find("revive"), std::string::npos);
    const std::string logPath = dir.path + "/daily/" + kDay + ".log";
    std::string why;
    // Read before leaving the game-over screen, while the log is still on disk; it is removed once
    // it has been sent.
    auto written = daily::Log::Parse(readFile(logPath), why);
    ASSERT_TRUE(written) << why;
    EXPECT_TRUE(written->ended);
    EXPECT_EQ(written->score, score);
    EXPECT_LT(readFile(logPath).size(), 16u * 1024) << "a few KiB a game";

    // Leaving the game-over screen goes back to the selection, which sends the log.
    for (int i = 0; i < 1200 && app->session() == GameApp::Session::Daily; ++i) {
        // Taps whichever button is shown, Close before btnHome. When neither is there a frame
        // passes instead, so the screens can move on.
        if (!Tap("Close") && !Tap("btnHome")) Frames(1);
    }
    ASSERT_EQ(app->session(), GameApp::Session::Normal);
    Settle();
    auto& prefs = eng::PrefStore::current();
    EXPECT_EQ(prefs.GetString("daily_result"), "accepted");
    EXPECT_EQ(prefs.GetString("daily_day"), kDay);
    EXPECT_EQ(prefs.GetInt("daily_score"), score);
    EXPECT_EQ(prefs.GetInt("daily_streak"), 1);
    EXPECT_EQ(prefs.GetInt("daily_rank"), 1);
    EXPECT_FALSE(prefs.HasKey("daily_unsent"));
    EXPECT_FALSE(std::filesystem::exists(logPath)) << "kept only until sent";
    EXPECT_NE(Dump()["objects"]["DailyStatus"]["text"].get<std::string>().find("Today: " + std::to_string(score)),
              std::string::npos);
    // Asks the server itself, so the rank and score are shown to have arrived there and not just
    // in the client's own settings.
    json top = Get(s, "/daily/top/" + kDay + "/" + std::to_string(prefs.GetInt("u_id")));
    ASSERT_EQ(top["list"].size(), 1u);
    EXPECT_EQ(top["list"][0]["score"], score);

    // The daily list, then the best game watched: the same board on the same frame and the
    // same score at the end.
    ASSERT_TRUE(Tap("BtnDailyRanks"));
    Settle();
    EXPECT_NE(Dump()["objects"]["DailyRanksList"]["text"].get<std::string>().find(std::to_string(score)),
              std::string::npos);
    ASSERT_TRUE(Tap("BtnDailyWatchBest"));
    Settle();
    ASSERT_EQ(app->session(), GameApp::Session::Replay);
    while (app->dailyWorld()->frame() < midFrame) Frames(1);
    // Both lists come from BoardKinds, taken at the same frame counter, so they can be compared
    // entry by entry.
    EXPECT_EQ(BoardKinds(), boardMid);
    // 2x, 4x, pause and play again.
    TapAt(930, 75);
    // Each tap doubles the speed: 1 to 2, then 2 to 4.
    TapAt(930, 75);
    EXPECT_EQ(app->replaySpeed(), 4);
    long f = app->dailyWorld()->frame();
    Frames(1);
    // The speed is the number of game frames run in one frame of the app.
    EXPECT_EQ(app->dailyWorld()->frame(), f + 4);
    TapAt(810, 75);
    EXPECT_TRUE(app->replayPaused());
    f = app->dailyWorld()->frame();
    Frames(10);
    EXPECT_EQ(app->dailyWorld()->frame(), f);
    TapAt(810, 75);
    // Still at 4x, so 5000 app frames reach far beyond the 10000 game frames allowed above.
    for (int i = 0; i < 5000 && !app->dailyWorld()->over(); ++i) Frames(1);
    ASSERT_TRUE(app->dailyWorld()->over());
    EXPECT_EQ(app->dailyWorld()->overFrame(), overFrame);
    EXPECT_EQ(app->dailyWorld()->score(), score);
    EXPECT_DOUBLE_EQ(app->replayProgress(), 1.0);
    json r = Dump();
    EXPECT_EQ(r["daily"]["session"], "replay");
    EXPECT_EQ(r["daily"]["score"], score);
    TapAt(1030, 75);
    EXPECT_EQ(app->session(), GameApp::Session::Normal);

    // A second game of the day is practice: not logged, not sent, the streak unchanged.
    ASSERT_TRUE(Tap("BtnDaily"));
    Settle();
    ASSERT_EQ(app->session(), GameApp::Session::Daily);
    // The game starts as before, but it is marked as not counting, and no log appears on disk for
    // it.
    EXPECT_FALSE(Dump()["daily"]["counts"].get<bool>());
    EXPECT_FALSE(std::filesystem::exists(logPath));
}

// A kill during the day's game: the next start of the same day resumes it where it stood;
// a start on the next day drops it.
TEST(DailyResume, AKilledGameResumesOnItsDayAndIsDroppedOnTheNext) {
    // The three runs below share the data folder, which is how the log of the killed game reaches
    // the next start.
    TempDir cfg, data;
    ServerProcess s(DailyServerFlags(cfg, kNow));
    // What the runs have in common. The time is added to each run separately, since the day is
    // what they differ in.
    const std::string flags = std::string(" --headless --data-dir ") + data.path + " --leaderboard-base " + s.base() +
                              " --time-base " + s.base() + " --token " + kToken;
    {
        // The dump comes right before the kill, so before.json shows the state that the log left
        // on disk must lead back to. The block closes the script file before the game reads it.
        std::ofstream(cfg.path + "/play")
            << "wait 0.5\ntap BtnDaily\nwait 1.5\ndrop 0 0 0\nwait 1\ndrop 0 4 0\nwait 1\n"
               "drop 0 7 3\nwait 2\ndump "
            << cfg.path << "/before.json\nkill\n";
    }
    auto r1 = RunCommand(std::string(GAME_BINARY) + flags + " --now " + std::to_string(kNow) + " --script " + cfg.path +
                         "/play 2>&1");
    ASSERT_EQ(r1.code, 0) << r1.out;
    json before = json::parse(readFile(cfg.path + "/before.json"));
    ASSERT_EQ(before["mode"], "DAILY");
    const std::string logPath = data.path + "/daily/" + kDay + ".log";
    std::string why;
    auto log = daily::Log::Parse(readFile(logPath), why);
    ASSERT_TRUE(log) << why;
    // The log is readable and has its events although the game got no chance to finish it.
    EXPECT_FALSE(log->ended);
    ASSERT_FALSE(log->events.empty());

    // The same day: the game is on screen again, its board and score as they were.
    auto r2 = RunCommand(std::string(GAME_BINARY) + flags + " --now " + std::to_string(kNow + 600) + " --frames 1" +
                         " --dump-state " + cfg.path + "/after.json --trace " + cfg.path + "/trace 2>&1");
    ASSERT_EQ(r2.code, 0) << r2.out;
    json after = json::parse(readFile(cfg.path + "/after.json"));
    EXPECT_EQ(after["mode"], "DAILY");
    // The events are replayed up to and including the last one's frame, and --frames 1 then runs
    // one more. With the last event on frame 200 the counter stands at 201 after the replay and at
    // 202 in the dump.
    EXPECT_EQ(after["daily"]["frame"].get<long>(), log->events.back().frame + 2);
    EXPECT_EQ(after["scores"]["_CoinTime"], before["scores"]["_CoinTime"]);
    // The sizes are compared first because the loop indexes both lists by the same number.
    ASSERT_EQ(after["board"]["cells"].size(), before["board"]["cells"].size());
    for (size_t i = 0; i < after["board"]["cells"].size(); ++i)
        EXPECT_EQ(after["board"]["cells"][i]["kind"], before["board"]["cells"][i]["kind"]) << i;
    EXPECT_NE(readFile(cfg.path + "/trace").find("daily resume " + kDay), std::string::npos);

    // The next day: dropped, the selection screen as usual.
    auto r3 = RunCommand(std::string(GAME_BINARY) + flags + " --now " + std::to_string(kNow + 86400) +
                         " --frames 1 --dump-state " + cfg.path + "/next.json 2>&1");
    ASSERT_EQ(r3.code, 0) << r3.out;
    json next = json::parse(readFile(cfg.path + "/next.json"));
    EXPECT_NE(next["mode"], "DAILY");
    EXPECT_TRUE(next["daily"].is_null());
    // Dropping the game removes its log too, so a later start finds nothing to resume.
    EXPECT_FALSE(std::filesystem::exists(logPath));
}

// ---------------------------------------------------------------- the stores -------

namespace {
// The same test runs against each store named by the parameter, so both must keep to the same
// rules.
class DailyStoreConformance : public ::testing::TestWithParam<std::string> {
protected:
    TempDir data;
    // Held by the fixture so that the database lasts as long as the test, including the second
    // opening of the store.
    std::unique_ptr<testservices::PrivatePostgres> pg;
    std::string address;
    void SetUp() override {
        if (GetParam() == "postgresql") {
            pg = std::make_unique<testservices::PrivatePostgres>();
            // A fatal failure in SetUp makes gtest skip the test body, so a database that did not
            // start is reported as just that.
            ASSERT_TRUE(pg->ok()) << pg->error;
            address = pg->address();
        }
    }
};
}  // namespace

TEST_P(DailyStoreConformance, OneGameAPlayerADayRankedByScoreThenId) {
    std::string error;
    auto store = lbserver::OpenDailyStore(address, data.path, error);
    ASSERT_TRUE(store) << error;
    // Starts as true so that the first Add has to set it to false itself.
    bool dup = true;
    // Names and logs with quotes and semicolons go in as values, never as statement text.
    ASSERT_TRUE(store->Add(kDay, {5, "Ann", 300, 3700}, "log 'five';--", 100, dup));
    EXPECT_FALSE(dup);
    // The same score as Ann's, but added later and with a lower id, so the order below can't come
    // from the order of adding.
    ASSERT_TRUE(store->Add(kDay, {3, "Bob", 300, 3600}, "log three", 101, dup));
    ASSERT_TRUE(store->Add(kDay, {9, "Cy", 450, 3900}, "log nine", 102, dup));
    // The highest score of all first games, on another day: it must not show in kDay's list, ranks
    // or lookups.
    ASSERT_TRUE(store->Add("2027-01-01", {4, "Old", 999, 3000}, "yesterday", 50, dup));
    // A second game is no failure: Add returns true and reports it through dup. Its 999 must not
    // replace the 300 checked below.
    ASSERT_TRUE(store->Add(kDay, {5, "Ann", 999, 3700}, "a second game", 103, dup));
    EXPECT_TRUE(dup) << "the day's first game stays";

    auto top = store->Top(kDay, 100);
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0].id, 9);
    EXPECT_EQ(top[1].id, 3);  // the same score: the lower id first
    EXPECT_EQ(top[2].id, 5);
    EXPECT_EQ(top[2].score, 300);
    EXPECT_EQ(store->Top(kDay, 2).size(), 2u);
    // One more than the games ahead, which are those with a higher score or the same score and a
    // lower id. For Ann these are Cy with 450 and Bob with 300 and id 3, so she is third.
    EXPECT_EQ(store->Position(kDay, 300, 5), 3);
    EXPECT_EQ(store->Position(kDay, 450, 9), 1);
    EXPECT_TRUE(store->Has(kDay, 3));
    // Id 4 has a game, but on the day before.
    EXPECT_FALSE(store->Has(kDay, 4));
    std::string log;
    auto best = store->Get(kDay, 0, &log);
    ASSERT_TRUE(best);
    EXPECT_EQ(best->id, 9);
    EXPECT_EQ(log, "log nine");
    auto ann = store->Get(kDay, 5, &log);
    ASSERT_TRUE(ann);
    EXPECT_EQ(ann->uname, "Ann");
    EXPECT_EQ(log, "log 'five';--");
    // A day without games gives no entry, and the log may be left out by passing a null pointer.
    EXPECT_FALSE(store->Get("2027-01-03", 0, nullptr));

    // Kept: a store opened again reads the same.
    store.reset();
    auto again = lbserver::OpenDailyStore(address, data.path, error);
    ASSERT_TRUE(again) << error;
    // Three entries: the refused second game was not written to storage either.
    EXPECT_EQ(again->Top(kDay, 100).size(), 3u);
}

// The last argument makes the parameter part of the test's name. gtest accepts letters, digits and
// underscores there, so a new store's name must keep to these.
INSTANTIATE_TEST_SUITE_P(Stores, DailyStoreConformance, ::testing::Values("sqlite", "postgresql"),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });
