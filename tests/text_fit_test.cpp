// Every label of the shell's screens and popups, and of each mode's play screen, fits
// its box in every shipped language: drawn at no less than 80% of its size (with large
// text, of its larger size), clear of the texts and icons beside it (tests/TextFit.hpp lays them out as the renderer
// does, in the game's font).
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <httplib.h>

#include "engine/host.hpp"
#include "engine/net.hpp"
#include "engine/prefs.hpp"
#include "engine/sdl/SdlWindow.hpp"
#include "game/online/Datas.hpp"
#include "game/persist/GameOver.hpp"
#include "game/persist/profile/GlobalVariables.hpp"
#include "game/shell/stack/StackManager.hpp"
#include "GameFixture.hpp"
#include "ServerProcess.hpp"
#include "TextFit.hpp"

namespace {

struct ScreenCase {
    const char* name;
    std::function<void(GameFixture&)> open;  // from the selection screen
    const char* root;                        // the object whose texts are checked
    int level = 0;                           // the player's level (Level mode), when it matters
    bool ranks = false;                      // the leaderboard is a server of ours, holding players
    bool largeOnly = false;                  // checked with large text only (its plain layout is as it was)
};

}  // namespace

class TextFit : public GameFixture {
public:
    using GameFixture::Back;
    using GameFixture::Frames;
    using GameFixture::Seconds;
    using GameFixture::Tap;

    void Launch(const std::string& language, int level = 0, bool largeText = false, bool ranks = false) {
        {
            eng::PrefStore pre(dir.path + "/prefs.sqlite");
            pre.SetString("_language", language);
            if (level > 0) pre.SetInt("_levelt", level);
            if (largeText) pre.SetInt("_largeText", 1);
            pre.Save();
        }
        ReturningPlayer();
        if (!ranks) {
            LaunchOnSelection();
        } else {
            startRanks();
            if (HasFatalFailure()) return;
            app = std::make_unique<GameApp>();
            Options o;
            o.headless = true;
            o.dataDir = dir.path;
            o.seed = 7;
            o.leaderboardBase = o.timeBase = server->base();
            o.token = testserver::kToken;
            std::string err;
            eng::host::Reset();
            ASSERT_TRUE(app->Init(o, err)) << err;
            Frames(1);
        }
        Seconds(1.5);
    }
    // Frames until no request is in flight (bounded).
    void Settle() {
        for (int n = 0; eng::net::Http::instance().inFlight() > 0 && n < 600; ++n) Frames(1);
        Seconds(0.5);
    }
    void CheckEveryScreen(bool largeText, const char* language);

private:
    // The server of the leaderboard's cases, started once, with players of long names,
    // six-digit scores and three-digit levels in its lists.
    std::unique_ptr<testserver::ServerProcess> server;
    void startRanks() {
        if (server) return;
        server = std::make_unique<testserver::ServerProcess>();
        ASSERT_GT(server->port, 0) << "the server did not start";
        httplib::Client c("127.0.0.1", server->port);
        const struct {
            const char* name;
            int time, blast, levelScore, level;
        } players[] = {{"Maximiliane Grossmann 12", 123456, 98765, 99999, 120},
                       {"Bo", 5000, 77, 5000, 3},
                       {"Anna Lena", 42, 4000, 90000, 48},
                       {"Dmitri", 999, 888, 777, 2}};
        for (const auto& p : players) {
            Datas d{Datas::Blank{}};
            d.uname = p.name;
            d.best_score_survival = p.time;
            d.best_score_bomb = p.blast;
            d.score_level_mode = p.levelScore;
            d.level_level_mode = p.level;
            auto r = c.Post((std::string("/index.php/Velmont/brindle_login/") + testserver::kToken).c_str(), d.ToJson(),
                            "application/json");
            ASSERT_TRUE(r && r->status == 200);
        }
    }
};

void TextFit::CheckEveryScreen(bool largeText, const char* language) {
    auto tap = [](const char* button) {
        return [button](GameFixture& f) {
            ASSERT_TRUE(static_cast<TextFit&>(f).Tap(button)) << button;
            static_cast<TextFit&>(f).Seconds(1);
        };
    };
    std::vector<ScreenCase> cases = {
        {"the selection screen", [](GameFixture&) {}, "SelectMode"},
        {"the settings popup", tap("BtnSettings"), "PopupSettings"},
        {"the options screen", tap("BtnMore"), "Settings"},
        {"the languages", tap("BtnLanguage"), "SelectLanguage"},
        {"the quit question",
         [](GameFixture& f) {
             static_cast<TextFit&>(f).Back();
             static_cast<TextFit&>(f).Seconds(1);
         },
         "Quit-Confirm-Game"},
        {"the Level play screen", tap("btn-classic"), "GamePlay"},
        {"the Time play screen", tap("btn-timed"), "GamePlay8"},
        {"the Blast play screen", tap("btn-blast"), "GamePlay8"},
    };
    // The popups of play, each shown on a Level play screen (their texts as they open).
    auto popup = [tap](const char* name) {
        return [tap, name](GameFixture& f) {
            tap("btn-classic")(f);
            if (f.HasFatalFailure()) return;
            eng::Object* o = eng::Scene::current().FindAny(name);
            ASSERT_NE(o, nullptr) << name;
            o->SetActive(true);
            static_cast<TextFit&>(f).Seconds(0.35);  // grown in
        };
    };
    for (const char* name : {"PopupSkillShop", "PopupSkillReceived", "PopupSkillFirstUse", "PopupSkillLocked",
                             "PopupSkillUsedUp", "PopupRive", "LevelUp", "LevelComplete"})
        cases.push_back({name, popup(name), name});
    // The screens opened over play through the stack.
    auto spawn = [tap](const char* name) {
        return [tap, name](GameFixture& f) {
            tap("btn-classic")(f);
            if (f.HasFatalFailure()) return;
            StackManager::instance->SpawnUIScreen(name, true);
            static_cast<TextFit&>(f).Seconds(1.6);  // the help's text fades in after a second
        };
    };
    for (const char* name : {"Help-TimeMode", "Help-Bomb-Mode", "Paused", "GameOver"})
        cases.push_back({name, spawn(name), name});
    // The popups as play opens them, with the texts they then show: the level passed with
    // a five-digit score, a new best of a Blast game, each skill unlocked on reaching its
    // level.
    cases.push_back({"the level passed",
                     [tap](GameFixture& f) {
                         tap("btn-classic")(f);
                         if (f.HasFatalFailure()) return;
                         GlobalVariables::_globalVariables->_Coin = 98765;
                         eng::Object* o = eng::Scene::current().FindAny("LevelComplete");
                         ASSERT_NE(o, nullptr);
                         o->SetActive(true);
                         static_cast<TextFit&>(f).Seconds(0.35);
                     },
                     "LevelComplete", 48});
    cases.push_back({"the new record",
                     [tap](GameFixture& f) {
                         tap("btn-blast")(f);
                         if (f.HasFatalFailure()) return;
                         StackManager::instance->SpawnUIScreen("GameOver", true);
                         static_cast<TextFit&>(f).Seconds(0.5);
                         eng::Object* o = eng::Scene::current().Find("GameOver");
                         ASSERT_NE(o, nullptr);
                         o->Get<GameOver>()->SetLevelScore(123456);
                         ASSERT_TRUE(o->Find("Panel/NewRecord")->activeInHierarchy());
                     },
                     "GameOver"});
    // The day's list, as it shows when the server does not answer.
    cases.push_back({"the day's list", tap("BtnDailyRanks"), "DailyRanks"});
    // The shell's other screens and popups: the shop, the statistics, the rating, the
    // leaderboard without a network and with players in each of its lists, a quest done,
    // a check point passed (laid out for large text; their plain look is as it was).
    const size_t firstNew = cases.size();
    cases.push_back({"the shop", tap("BtnShop"), "Shop"});
    cases.push_back({"the statistics",
                     [tap](GameFixture& f) {
                         tap("BtnMore")(f);
                         if (!f.HasFatalFailure()) tap("BtnSettingsStats")(f);
                     },
                     "Statistics"});
    cases.push_back({"the rating", tap("BtnRate"), "PopupRate"});
    cases.push_back({"no network",
                     [tap](GameFixture& f) {
                         eng::host::setReachability(eng::host::Reachability::NotReachable);
                         tap("BtnRanks")(f);
                         static_cast<TextFit&>(f).Seconds(1);
                     },
                     "PopupNotConnect"});
    for (const char* tab : {"BtnRanksLevel", "BtnRanksTime", "BtnRanksBlast"})
        cases.push_back({tab,
                         [tap, tab](GameFixture& f) {
                             auto& t = static_cast<TextFit&>(f);
                             tap("BtnRanks")(f);
                             if (f.HasFatalFailure()) return;
                             t.Settle();
                             ASSERT_TRUE(t.Tap(tab)) << tab;
                             t.Settle();
                         },
                         "PopupRanks", 0, true});
    cases.push_back({"a quest done",
                     [tap](GameFixture& f) {
                         tap("BtnQuest")(f);
                         if (f.HasFatalFailure()) return;
                         eng::Object* o = eng::Scene::current().FindAny("PopupQuestSucess");
                         ASSERT_NE(o, nullptr);
                         o->SetActive(true);
                         static_cast<TextFit&>(f).Seconds(0.5);
                     },
                     "PopupQuestSucess"});
    cases.push_back({"a check point", popup("LevelCheckPoint"), "LevelCheckPoint"});
    for (size_t i = firstNew; i < cases.size(); ++i) cases[i].largeOnly = true;
    for (int level : {10, 15})
        cases.push_back({"the skill unlocked",
                         [tap](GameFixture& f) {
                             tap("btn-classic")(f);
                             if (f.HasFatalFailure()) return;
                             static_cast<TextFit&>(f).Seconds(1.5);  // the unlock comes 1.5 s after the bar
                             ASSERT_NE(eng::Scene::current().Find("PopupSkillReceived"), nullptr);
                         },
                         "PopupSkillReceived", level});
    for (const ScreenCase& c : cases) {
        if (!largeText && c.largeOnly) continue;
        SCOPED_TRACE(std::string(language) + ", " + c.name + (c.level ? ", level " + std::to_string(c.level) : ""));
        if (app) app->Shutdown();
        app.reset();
        for (auto& e : std::filesystem::directory_iterator(dir.path)) std::filesystem::remove_all(e.path());
        Launch(language, c.level, largeText, c.ranks);
        if (HasFatalFailure()) return;
        ASSERT_FLOAT_EQ(eng::Text::sizeScale, largeText ? 1.25f : 1.f);
        c.open(*this);
        if (HasFatalFailure()) return;
        eng::Object* root = eng::Scene::current().Find(c.root);
        ASSERT_NE(root, nullptr) << c.root << " is not on view";
        for (const std::string& p : textfit::Problems(root)) ADD_FAILURE() << p;
    }
    if (app) app->Shutdown();
    app.reset();
    eng::Text::sizeScale = 1;
}

// Every shipped language, each a test of its own: every screen starts on a fresh data
// folder, so the languages are independent, and the test command runs them side by side.
class TextFitIn : public TextFit, public ::testing::WithParamInterface<const char*> {};

TEST_P(TextFitIn, EveryLabelOfTheShellAndThePlayScreensFits) { CheckEveryScreen(false, GetParam()); }

INSTANTIATE_TEST_SUITE_P(EveryLanguage, TextFitIn, ::testing::Values("en", "fr", "de", "es"),
                         [](const auto& info) { return std::string(info.param); });

// The lines of the help screens are one role: every one of them, in every help, is drawn
// at one size in each language (none shrunk on its own to fit its box).
TEST_F(TextFit, TheHelpLinesAreDrawnInOneSizeInEveryLanguage) {
    textfit::Fonts fonts;
    ASSERT_TRUE(fonts.ok());
    for (const char* language : {"en", "fr", "de", "es"}) {
        std::vector<textfit::Drawn> lines;
        for (const char* help : {"Help-Classic", "Help-TimeMode", "Help-Bomb-Mode"}) {
            SCOPED_TRACE(std::string(language) + ", " + help);
            if (app) app->Shutdown();
            app.reset();
            for (auto& e : std::filesystem::directory_iterator(dir.path)) std::filesystem::remove_all(e.path());
            Launch(language);
            ASSERT_TRUE(Tap("btn-classic"));
            Seconds(1);
            StackManager::instance->SpawnUIScreen(help, true);
            Seconds(1.6);  // the texts fade in
            eng::Object* root = eng::Scene::current().Find(help);
            ASSERT_NE(root, nullptr);
            for (const textfit::Drawn& d : textfit::Layout(fonts, root)) {
                const std::string leaf = d.path.substr(d.path.rfind('/') + 1);
                if (leaf == "HelpLine" || leaf == "HelpCaptionLine2") lines.push_back(d);
            }
        }
        ASSERT_GE(lines.size(), 9u) << language;
        for (const textfit::Drawn& d : lines)
            EXPECT_NEAR(d.size, lines.front().size, 0.5f)
                << language << ": " << d.path << " \"" << d.text << "\" against \"" << lines.front().text << "\"";
    }
}

// The quests' status lines (the counters and their goals) are one role too: one size in
// every row and every language.
TEST_F(TextFit, TheQuestCountersAreDrawnInOneSizeInEveryLanguage) {
    textfit::Fonts fonts;
    ASSERT_TRUE(fonts.ok());
    for (const char* language : {"en", "fr", "de", "es"}) {
        SCOPED_TRACE(language);
        if (app) app->Shutdown();
        app.reset();
        for (auto& e : std::filesystem::directory_iterator(dir.path)) std::filesystem::remove_all(e.path());
        Launch(language);
        ASSERT_TRUE(Tap("BtnQuest"));
        Seconds(1);
        eng::Object* root = eng::Scene::current().Find("PopupQuest");
        ASSERT_NE(root, nullptr);
        std::vector<textfit::Drawn> status;
        for (const textfit::Drawn& d : textfit::Layout(fonts, root)) {
            const std::string leaf = d.path.substr(d.path.rfind('/') + 1);
            if (leaf.rfind("QuestCount", 0) == 0 || leaf.rfind("QuestGoal", 0) == 0) status.push_back(d);
        }
        ASSERT_EQ(status.size(), 10u);  // rows 3 to 5 and 7, 8: a counter and a goal each
        for (const textfit::Drawn& d : status)
            EXPECT_NEAR(d.size, status.front().size, 0.5f) << d.path << " \"" << d.text << "\"";
    }
}

// With large text: a suite of its own, run beside the plain one.
class LargeTextFit : public TextFit {};
class LargeTextFitIn : public TextFitIn {};

TEST_P(LargeTextFitIn, EveryLabelOfTheShellAndThePlayScreensFitsWithLargeText) { CheckEveryScreen(true, GetParam()); }

INSTANTIATE_TEST_SUITE_P(EveryLanguage, LargeTextFitIn, ::testing::Values("en", "fr", "de", "es"),
                         [](const auto& info) { return std::string(info.param); });

namespace {
// The ink of each shown label of `root`, drawn alone over the screen with every text
// hidden: its box in canvas pixels, by the object's path.
struct InkBox {
    int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
    float boxX0 = 0, boxX1 = 0;  // the label's box, across
    float step = 1;              // its wanted size over its size
};
std::map<std::string, InkBox> inkOfLabels(eng::sdl::OffscreenCanvas& canvas, eng::Object* root) {
    eng::Scene& scene = eng::Scene::current();
    std::vector<eng::Object*> all, mine;
    for (const auto& r : scene.roots()) r->collectTree(all);
    root->collectTree(mine);
    std::map<eng::Text*, eng::Color> colours;
    for (eng::Object* o : all)
        if (auto* t = o->Get<eng::Text>()) {
            colours[t] = t->color();
            t->setColor({0, 0, 0, 0});
        }
    canvas.DrawAll(scene);
    const SDL_Surface* s = canvas.surface();
    std::vector<std::uint32_t> base(static_cast<size_t>(s->w) * s->h);
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) base[static_cast<size_t>(y) * s->w + x] = canvas.pixel(x, y);
    std::map<std::string, InkBox> out;
    for (eng::Object* o : mine) {
        auto* t = o->Get<eng::Text>();
        if (!t || !o->activeInHierarchy() || t->text().empty() || colours[t].a <= 0.05f) continue;
        if (std::fabs(o->worldScale().x) < 0.5f) continue;
        t->setColor(colours[t]);
        canvas.DrawAll(scene);
        t->setColor({0, 0, 0, 0});
        InkBox ink;
        for (int y = 0; y < s->h; ++y)
            for (int x = 0; x < s->w; ++x) {
                const std::uint32_t a = canvas.pixel(x, y), b = base[static_cast<size_t>(y) * s->w + x];
                int most = 0;
                for (int sh = 0; sh < 24; sh += 8)
                    most =
                        std::max(most, std::abs(static_cast<int>((a >> sh) & 255) - static_cast<int>((b >> sh) & 255)));
                if (most < 40) continue;
                ink.x0 = std::min(ink.x0, x), ink.x1 = std::max(ink.x1, x);
                ink.y0 = std::min(ink.y0, y), ink.y1 = std::max(ink.y1, y);
            }
        if (ink.x1 < 0) continue;
        // The canvas is the layout's size: a pixel is a unit, the origin its centre.
        const float w = std::fabs(o->size().x * o->worldScale().x);
        ink.boxX0 = s->w / 2.f + o->worldPosition().x - w / 2;
        ink.boxX1 = ink.boxX0 + w;
        ink.step = t->wantedSize() / t->fontSize;
        out[textfit::pathOf(o, root)] = ink;
    }
    for (auto& [t, c] : colours) t->setColor(c);
    canvas.DrawAll(scene);
    return out;
}
}  // namespace

// The selection screen, the settings and a play screen in German, drawn with plain and
// with large text: each label's ink (drawn alone over its screen) keeps inside its box's
// width and clear of every other label's ink, none is smaller with large text, and three
// in four grow by most of their step (a quarter for a small text, less for a large one).
// BLOCKPUZZLE_SHOTS=DIR keeps the large text's pictures.
TEST_F(LargeTextFit, GermanScreensDrawTheirLabelsLargerInsideTheirBoxes) {
    eng::sdl::OffscreenCanvas canvas{1080, 1920};
    ASSERT_TRUE(canvas.ok());
    if (!canvas.renderer().fontAvailable()) GTEST_SKIP() << "no font";
    struct Shot {
        const char* name;
        const char* button;  // from the selection screen; none: the selection screen
        const char* root;
    };
    const Shot shots[] = {
        {"selection", nullptr, "SelectMode"}, {"settings", "BtnMore", "Settings"}, {"play", "btn-classic", "GamePlay"}};
    const char* keep = std::getenv("BLOCKPUZZLE_SHOTS");
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.name);
        std::map<std::string, InkBox> ink[2];
        for (int large = 0; large < 2; ++large) {
            if (app) app->Shutdown();
            app.reset();
            for (auto& e : std::filesystem::directory_iterator(dir.path)) std::filesystem::remove_all(e.path());
            Launch("de", 0, large == 1);
            if (shot.button) {
                ASSERT_TRUE(Tap(shot.button)) << shot.button;
                Seconds(1.5);
            }
            eng::Object* root = eng::Scene::current().Find(shot.root);
            ASSERT_NE(root, nullptr) << shot.root;
            ink[large] = inkOfLabels(canvas, root);
            if (large && keep) canvas.SavePNG(std::string(keep) + "/large-text-de-" + shot.name + ".png");
        }
        ASSERT_GT(ink[1].size(), 4u);
        int taller = 0, both = 0;
        for (const auto& [path, box] : ink[1]) {
            EXPECT_GE(box.x0, box.boxX0 - 3) << path << " runs out of its box at the left";
            EXPECT_LE(box.x1, box.boxX1 + 3) << path << " runs out of its box at the right";
            for (const auto& [other, o] : ink[1])
                if (other > path && std::min(box.x1, o.x1) - std::max(box.x0, o.x0) > 2 &&
                    std::min(box.y1, o.y1) - std::max(box.y0, o.y0) > 2)
                    ADD_FAILURE() << path << " runs into " << other;
            auto plain = ink[0].find(path);
            if (plain == ink[0].end()) continue;
            const float ratio = float(box.y1 - box.y0 + 1) / float(plain->second.y1 - plain->second.y0 + 1);
            EXPECT_GE(ratio, 0.95f) << path << " is smaller with large text";
            ++both;
            taller += ratio >= 1 + 0.6f * (box.step - 1);
        }
        EXPECT_GE(taller * 4, both * 3) << taller << " of " << both << " labels grow by most of their step";
    }
    if (app) app->Shutdown();
    app.reset();
    eng::Text::sizeScale = 1;
}

namespace {
// The screen's pixels above the advert's banner (which comes and goes with time).
std::vector<std::uint32_t> pixelsOf(eng::sdl::OffscreenCanvas& canvas) {
    canvas.DrawAll(eng::Scene::current());
    const SDL_Surface* s = canvas.surface();
    std::vector<std::uint32_t> out;
    for (int y = 0; y < s->h - 160; ++y)
        for (int x = 0; x < s->w; ++x) out.push_back(canvas.pixel(x, y));
    return out;
}
}  // namespace

// The option turned on from the options screen lays the screens out for large text (the
// option rows grow for two lines, the selection screen's buttons stack), and turned off
// again gives back every plain place: the options and the selection screen are drawn as
// before, pixel for pixel.
TEST_F(LargeTextFit, TurnedOnAndOffAgainTheScreensAreAsTheyWere) {
    eng::sdl::OffscreenCanvas canvas{1080, 1920};
    ASSERT_TRUE(canvas.ok());
    if (!canvas.renderer().fontAvailable()) GTEST_SKIP() << "no font";
    Launch("de");
    const std::vector<std::uint32_t> selection = pixelsOf(canvas);
    eng::Object* quest = eng::Scene::current().Find("SelectMode")->Find("BtnQuest");
    eng::Object* daily = eng::Scene::current().Find("SelectMode")->Find("BtnDaily");
    ASSERT_TRUE(quest && daily);
    const eng::Vec2 questAt = quest->localPosition(), dailyAt = daily->localPosition();
    EXPECT_EQ(questAt.y, dailyAt.y);  // one row
    ASSERT_TRUE(Tap("BtnMore"));
    Seconds(1.5);
    const std::vector<std::uint32_t> options = pixelsOf(canvas);
    eng::Object* row = eng::Scene::current().Find("Settings")->Find("BtnOptionReducedMotion");
    ASSERT_NE(row, nullptr);
    const eng::Vec2 rowSize = row->size();
    ASSERT_TRUE(Tap("BtnOptionLargeText"));
    Seconds(1);
    ASSERT_FLOAT_EQ(eng::Text::sizeScale, 1.25f);
    EXPECT_GT(row->size().y, rowSize.y);
    EXPECT_EQ(row->Find("Label")->Get<eng::Text>()->maxLines, 2);
    EXPECT_LT(daily->localPosition().y, quest->localPosition().y);  // stacked under the quests
    EXPECT_NE(pixelsOf(canvas), options);
    ASSERT_TRUE(Tap("BtnOptionLargeText"));
    Seconds(1);
    ASSERT_FLOAT_EQ(eng::Text::sizeScale, 1.f);
    EXPECT_EQ(row->size(), rowSize);
    EXPECT_EQ(row->Find("Label")->Get<eng::Text>()->maxLines, 1);
    EXPECT_TRUE(pixelsOf(canvas) == options) << "the options screen differs from its plain look";
    EXPECT_EQ(quest->localPosition(), questAt);
    EXPECT_EQ(daily->localPosition(), dailyAt);
    Back();
    Seconds(1.5);
    EXPECT_TRUE(pixelsOf(canvas) == selection) << "the selection screen differs from its plain look";
    if (app) app->Shutdown();
    app.reset();
    eng::Text::sizeScale = 1;
}
