// The options for players who need them and the statistics: the settings screen's rows
// writing the profile and the state dump, reduced motion keeping every timing of play
// (whole bot games give the same trace with and without it), a move turned into a fade
// of the same length, large text growing where its label has room and never out of it
// (breaking onto lines, buttons widening into free room),
// and the statistics of whole games against their own trace, a best never lowered.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/sdl/Renderer.hpp"
#include "engine/sdl/SdlWindow.hpp"
#include "engine/textlayout.hpp"
#include "engine/tween.hpp"
#include "EngineFixture.hpp"
#include "game/scene/Art.hpp"
#include "game/scene/Widgets.hpp"
#include "GameFixture.hpp"
#include "RunCommand.hpp"

using nlohmann::json;

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct GameRun {
    int code = -1;
    std::string out, trace;
    json state;
};

// The game headless in a fresh data folder (a returning player unless `firstGame`).
GameRun game(const TempDir& dir, const std::string& args, bool firstGame = false, const std::string& prefs = "") {
    std::ofstream p(dir.path + "/prefs.txt");
    if (!firstGame)
        p << "leveltut\tint\t1\ntimetut\tint\t1\nbombtut\tint\t1\nisHelpShown_TIMED\tint\t1\nisHelpShown_"
             "BLAST\tint\t1\n";
    p << prefs;
    p.close();
    GameRun r;
    CommandResult c = RunCommand(std::string(GAME_BINARY) + " --headless --data-dir " + dir.path +
                                 "/data --set-prefs " + dir.path + "/prefs.txt --trace " + dir.path +
                                 "/trace --dump-state " + dir.path + "/state.json " + args + " 2>&1");
    r.code = c.code;
    r.out = c.out;
    r.trace = slurp(dir.path + "/trace");
    const std::string s = slurp(dir.path + "/state.json");
    if (!s.empty()) r.state = json::parse(s, nullptr, false);
    return r;
}

std::string prefsOf(const TempDir& dir) {
    return RunCommand(std::string(GAME_BINARY) + " --print-prefs --data-dir " + dir.path + "/data").out;
}

}  // namespace

TEST(AccessOptions, TheSettingsRowsWriteTheProfileAndTheDumpShowsThem) {
    TempDir dir;
    std::ofstream(dir.path + "/script") << "wait 1\ntap BtnMore\nwait 0.6\ntap BtnOptionPatterns\nwait 0.4\n"
                                           "tap BtnOptionLargeText\nwait 0.4\ntap BtnOptionReducedMotion\nwait 0.4\n"
                                           "tap BtnOptionReducedMotion\nwait 0.4\ndump "
                                        << dir.path << "/mid.json\ntap BtnSettingsStats\nwait 0.6\ndump " << dir.path
                                        << "/stats.json\nkey back\nwait 0.6\n";
    GameRun r = game(dir, "--script " + dir.path + "/script");
    ASSERT_EQ(r.code, 0) << r.out;
    json mid = json::parse(slurp(dir.path + "/mid.json"));
    EXPECT_EQ(mid["options"], (json{{"patterns", true}, {"reducedMotion", false}, {"largeText", true}}));
    const std::string p = prefsOf(dir);
    EXPECT_NE(p.find("_patterns\tint\t1\n"), std::string::npos) << p;
    EXPECT_NE(p.find("_largeText\tint\t1\n"), std::string::npos) << p;
    EXPECT_NE(p.find("_reducedMotion\tint\t0\n"), std::string::npos) << p;
    // The statistics screen over the settings, and back to them.
    json st = json::parse(slurp(dir.path + "/stats.json"));
    EXPECT_EQ(st["screens"][0], "Statistics");
    EXPECT_EQ(r.state["screens"][0], "Settings");
    // The options hold at the next start; --reduced-motion adds its own for the run only.
    GameRun again = game(dir, "--frames 10 --reduced-motion");
    EXPECT_EQ(again.state["options"], (json{{"patterns", true}, {"reducedMotion", true}, {"largeText", true}}));
    EXPECT_NE(prefsOf(dir).find("_reducedMotion\tint\t0\n"), std::string::npos);
}

TEST(AccessOptions, AFreshProfileHasThemOffAndWritesNoKeyForThem) {
    TempDir dir;
    GameRun r = game(dir, "--frames 30");
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.state["options"], (json{{"patterns", false}, {"reducedMotion", false}, {"largeText", false}}));
    const std::string p = prefsOf(dir);
    for (const char* k : {"_patterns", "_reducedMotion", "_largeText", "stat_"})
        EXPECT_EQ(p.find(k), std::string::npos) << k;
}

// Reduced motion changes looks only: whole games of each mode (the first Level game with
// its moving hand among them) give the same events at the same times, and end in the same
// state.
TEST(ReducedMotion, WholeGamesKeepEveryEventAtItsTime) {
    struct Case {
        const char* args;
        bool firstGame;
    } cases[] = {{"--bot 2 --seed 4 --mode level", true},
                 {"--bot 2 --seed 4 --mode time", false},
                 {"--bot 2 --seed 4 --mode blast", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        TempDir a, b;
        GameRun plain = game(a, c.args, c.firstGame),
                calm = game(b, std::string(c.args) + " --reduced-motion", c.firstGame);
        ASSERT_EQ(plain.code, 0) << plain.out;
        ASSERT_EQ(calm.code, 0) << calm.out;
        // The trace's `state` lines hash the whole state dump, the option and the looks
        // with it; every other line is an event of play.
        auto events = [](const std::string& trace) {
            std::istringstream in(trace);
            std::string out;
            for (std::string l; std::getline(in, l);)
                if (l.find(" state ") == std::string::npos) out += l + "\n";
            return out;
        };
        EXPECT_GT(std::count(plain.trace.begin(), plain.trace.end(), '\n'), 50);
        EXPECT_EQ(events(plain.trace), events(calm.trace));
        EXPECT_EQ(calm.state["options"]["reducedMotion"], true);
        for (json* s : {&plain.state, &calm.state}) s->erase("options");
        EXPECT_EQ(plain.state["board"], calm.state["board"]);
        EXPECT_EQ(plain.state["scores"], calm.state["scores"]);
        EXPECT_EQ(plain.state["frame"], calm.state["frame"]);
    }
}

using MoveAsFade = enginetest::EngineFixture;

// The fade takes the move's time to the frame (at a speed as well), and the object is only
// ever where the move starts or where it ends, unseen at the switch.
TEST_F(MoveAsFade, EndsWhenTheMoveWouldAndNeverStandsBetween) {
    eng::Object* a = scene->Create("a");
    eng::Object* b = scene->Create("b");
    auto* img = b->Add<eng::Image>();
    img->setColor({1, 1, 1, 0.8f});
    int endA = -1, endB = -1;
    auto ta = eng::DOMove(a, {300, 0}, 600);
    ta->SetSpeedBased();
    ta->OnComplete([&] { endA = static_cast<int>(scene->frameCount()); });
    auto tb = eng::DOMoveAsFade(b, {300, 0}, 600);
    tb->SetSpeedBased();
    tb->OnComplete([&] { endB = static_cast<int>(scene->frameCount()); });
    float lowest = 1;
    for (int i = 0; i < 60 && endB < 0; ++i) {
        scene->Tick(1.f / 60);
        const eng::Vec2 p = b->worldPosition();
        EXPECT_TRUE((p.x == 0 && p.y == 0) || (p.x == 300 && p.y == 0)) << p.x << " at frame " << i;
        lowest = std::min(lowest, img->color().a);
    }
    EXPECT_EQ(endA, endB);
    EXPECT_GT(endB, 20);  // half a second at 600 a second
    EXPECT_LT(lowest, 0.1f);
    EXPECT_FLOAT_EQ(img->color().a, 0.8f);
    EXPECT_EQ(b->worldPosition().x, 300);
}

// A label of large text: a quarter larger where its box has room, no larger than its box
// where it has none (and never smaller than the text at its own size); a title's size
// grows less, one of 100 or more not at all; a label that may wrap breaks onto the lines
// its box is tall enough for instead of shrinking.
TEST(LargeText, GrowsWhereItsLabelHasRoomAndStaysInsideItsBox) {
    eng::Scene scene;
    eng::Scene::setCurrent(&scene);
    eng::sdl::OffscreenCanvas canvas{1080, 1920};
    ASSERT_TRUE(canvas.ok());
    if (!canvas.renderer().fontAvailable()) GTEST_SKIP() << "no font";
    auto label = [&](const char* name, eng::Vec2 pos, eng::Vec2 size, int fontSize, const char* text = "HHHH") {
        eng::Object* o = scene.Create(name);
        o->setLocalPosition(pos);
        o->setSize(size);
        auto* t = o->Add<eng::Text>();
        t->setText(text);
        t->fontSize = fontSize;
        return t;
    };
    label("roomy", {0, 700}, {1000, 240}, 40);
    label("title", {0, 350}, {1000, 240}, 100);
    label("tight", {0, -100}, {110, 40}, 40);
    // Two words, each too wide for one line together: broken where it may wrap.
    label("wraps", {0, -600}, {450, 200}, 40, "HHHHHH HHHHHH")->maxLines = 0;
    // The rows with ink, top to bottom, and the columns, of a band of the canvas.
    auto inkRows = [&](int y0, int y1) {
        int first = -1, last = -1;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < 1080; ++x)
                if (((canvas.pixel(x, y) >> 8) & 255) > 128) {
                    if (first < 0) first = y;
                    last = y;
                    break;
                }
        return last - first;
    };
    auto inkColumns = [&](int y0, int y1) {
        int first = -1, last = -1;
        for (int x = 0; x < 1080; ++x)
            for (int y = y0; y < y1; ++y)
                if (((canvas.pixel(x, y) >> 8) & 255) > 128) {
                    if (first < 0) first = x;
                    last = x;
                    break;
                }
        return std::pair<int, int>{first, last};
    };
    struct Ink {
        int roomy, title, wraps;
        std::pair<int, int> tight, wrapsWide;
    };
    auto measure = [&] {
        scene.markDirty();
        canvas.Draw(scene);
        return Ink{inkRows(130, 370), inkRows(490, 730), inkRows(1390, 1690), inkColumns(1020, 1100),
                   inkColumns(1390, 1690)};
    };
    const Ink plain = measure();
    eng::Text::sizeScale = 1.25f;
    const Ink large = measure();
    eng::Text::sizeScale = 1.f;
    eng::Scene::setCurrent(nullptr);
    ASSERT_GT(plain.roomy, 0);
    EXPECT_NEAR(static_cast<double>(large.roomy) / plain.roomy, 1.25, 0.06);
    EXPECT_NEAR(static_cast<double>(large.title) / plain.title, 1.0, 0.03);
    // The tight label (110 wide, at x 485 to 595) keeps to its width.
    EXPECT_GE(large.tight.first, 483);
    EXPECT_LE(large.tight.second, 597);
    EXPECT_NEAR(large.tight.second - large.tight.first, plain.tight.second - plain.tight.first, 3);
    // Plain, the two words fit on one line; large, they take two lines in the box's width.
    EXPECT_LT(plain.wraps, 60);
    EXPECT_GT(large.wraps, 90);
    EXPECT_GE(large.wrapsWide.first, 313);
    EXPECT_LE(large.wrapsWide.second, 767);
}

// Buttons make room for their larger labels: wider by what the label lacks, a chip kept
// at the right end; a column of buttons of one width widens as one; a row takes the room
// at its ends and what a short label spares, keeping its gap and the panel's margins;
// plain text, and large text given back, leave every button at its own size and place.
TEST(LargeText, ButtonsWidenIntoTheFreeRoomOfTheirRow) {
    eng::Scene scene;
    eng::Scene::setCurrent(&scene);
    if (!eng::GetTextMetrics()) eng::SetTextMetrics(eng::sdl::Renderer::FontMetrics());
    if (!eng::GetTextMetrics()) GTEST_SKIP() << "no font";
    eng::Object* panel = ui::image(nullptr, {.name = "Panel", .size = {1000, 1600}});
    auto button = [&](const char* name, const char* text, eng::Vec2 size, eng::Vec2 pos) {
        eng::Button* b = ui::button(panel, {.name = name, .value = text, .size = size, .pos = pos});
        return b->gameObject();
    };
    // A long label over a short one, in one column; a chip at the long one's right end.
    eng::Object* longOne = button("Long", "WWWWWWWWWWWW", {500, 100}, {0, 500});
    eng::Object* chip = ui::image(longOne, {.name = "Chip", .size = {80, 60}, .pos = {200, 0}});
    eng::Object* shortOne = button("Short", "OK", {500, 100}, {0, 350});
    const float ownLabel = longOne->Find("Label")->size().x;
    // A row of two: the left one's label too long, its neighbour 40 units away.
    eng::Object* left = button("Left", "WWWWWWWWWW", {300, 100}, {-170, 0});  // labels of size 42
    eng::Object* right = button("Right", "OK", {300, 100}, {170, 0});
    auto frame = [&] {
        for (eng::Object* o : {longOne, shortOne, left, right}) o->Get<ui::TextRoom>()->Fit();
    };
    frame();
    for (eng::Object* o : {longOne, shortOne, left, right}) EXPECT_EQ(o->size(), o->Get<ui::TextRoom>()->ownSize());
    eng::Text::sizeScale = 1.25f;
    frame();
    const float wide = longOne->size().x;
    EXPECT_GT(wide, 560);
    EXPECT_LE(wide, 1000 * (1 - 2 * ui::TextRoom::kMargin) + 0.5f);  // the panel's margins
    EXPECT_FLOAT_EQ(shortOne->size().x, wide);
    EXPECT_FLOAT_EQ(longOne->size().y, 100);
    EXPECT_FLOAT_EQ(chip->localPosition().x, 200 + (wide - 500) / 2);
    EXPECT_FLOAT_EQ(longOne->Find("Label")->size().x, ownLabel + (wide - 500));
    // The row: the left one takes the room at both ends, then what the right one's label
    // spares; the gap between them stays, and both keep inside the panel's margins.
    const eng::TextMetrics& m = *eng::GetTextMetrics();
    auto needs = [&](const char* text) { return m.width(text, true) / 100.f * 42 * 1.25f; };
    auto edges = [](eng::Object* o) {
        return std::pair<float, float>{o->localPosition().x - o->size().x / 2, o->localPosition().x + o->size().x / 2};
    };
    EXPECT_NEAR(edges(right).first - edges(left).second, 40, 0.01);
    EXPECT_NEAR(edges(left).first, -1000 * (0.5f - ui::TextRoom::kMargin), 0.01);
    EXPECT_NEAR(edges(right).second, 1000 * (0.5f - ui::TextRoom::kMargin), 0.01);
    EXPECT_GE(left->Find("Label")->size().x, needs("WWWWWWWWWW") - 0.01);
    EXPECT_LT(right->size().x, 300);
    EXPECT_GE(right->Find("Label")->size().x, needs("OK"));
    EXPECT_FLOAT_EQ(left->localPosition().y, 0);
    eng::Text::sizeScale = 1.f;
    frame();
    eng::Scene::setCurrent(nullptr);
    for (eng::Object* o : {longOne, shortOne, left, right}) EXPECT_EQ(o->size(), o->Get<ui::TextRoom>()->ownSize());
    EXPECT_FLOAT_EQ(chip->localPosition().x, 200);
    EXPECT_FLOAT_EQ(left->localPosition().x, -170);
}

// Statistics of whole bot games against their own trace: games, lines, the most at
// once, stars and levels counted, the mean the total over the games; a best higher than
// any game stays.
TEST(Statistics, WholeGamesAreCountedAsTheirTraceTellsAndABestIsNeverLowered) {
    struct Case {
        const char* mode;
        const char* key;
    } cases[] = {{"level", "level"}, {"time", "time"}, {"blast", "blast"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        TempDir dir;
        GameRun r = game(dir, std::string("--bot 3 --seed 6 --mode ") + c.mode);
        ASSERT_EQ(r.code, 0) << r.out;
        int lines = 0, most = 0, stars = 0, levels = 0;
        std::istringstream in(r.trace);
        std::string t, ev, arg;
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream ls(line);
            ls >> t >> ev >> arg;
            if (ev == "lines") {
                lines += std::stoi(arg);
                most = std::max(most, std::stoi(arg));
            }
            stars += ev == "star";
            levels += ev == "level" && arg == "pass";
        }
        const json& s = r.state["statistics"][c.key];
        EXPECT_EQ(s["games"], 3);
        EXPECT_EQ(s["lines"], lines);
        EXPECT_EQ(s["mostLines"], most);
        EXPECT_EQ(s["stars"], stars);
        EXPECT_EQ(s["levels"], levels);
        EXPECT_GE(s["best"].get<int>(), s["mean"].get<int>());
        EXPECT_GT(lines, 0);
        const std::string p = prefsOf(dir);
        const std::string games = std::string("stat_games_") + c.key + "\tint\t3\n";
        EXPECT_NE(p.find(games), std::string::npos) << p;
        for (const char* other : {"level", "time", "blast"})
            if (std::string(other) != c.key) {
                EXPECT_EQ(r.state["statistics"][other]["games"], 0) << other;
            }

        TempDir high;
        GameRun h = game(high, std::string("--bot 1 --seed 6 --mode ") + c.mode, false,
                         std::string("stat_best_") + c.key + "\tint\t2000000000\n");
        ASSERT_EQ(h.code, 0) << h.out;
        EXPECT_EQ(h.state["statistics"][c.key]["best"], 2000000000);
        EXPECT_EQ(h.state["statistics"][c.key]["games"], 1);
    }
}
