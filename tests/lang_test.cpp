// The languages: every shipped file holds every English tag (with the same placeholders)
// in glyphs the game's font draws; the loader's faults; a missing tag shows English and
// is told once; every label on the screens carries a tag; a change of language reaches
// the labels on screen, the profile, the trace and the dump, and survives a restart;
// the options panel's Settings, Shop and language screens.
#include <gtest/gtest.h>
#include <SDL2/SDL_ttf.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>

#include "engine/host.hpp"
#include "engine/prefs.hpp"
#include "engine/sdl/Renderer.hpp"
#include "engine/strings.hpp"
#include "engine/trace.hpp"
#include "EngineFixture.hpp"
#include "game/ads/AdmobController.hpp"
#include "game/lang/Localization.hpp"
#include "game/persist/GamePlayUI.hpp"
#include "game/persist/PopupRive.hpp"
#include "game/persist/profile/GlobalVariables.hpp"
#include "game/progress/QuestUI.hpp"
#include "game/progress/SkillPopups.hpp"
#include "game/progress/Slskill.hpp"
#include "game/scene/SceneData.hpp"
#include "game/shell/Shop.hpp"
#include "game/shell/stack/StackManager.hpp"
#include "game/shell/UIMain.hpp"
#include "GameFixture.hpp"
#include "RunCommand.hpp"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The source tree's own language files. The tests read them directly, copy en.json out of them
// into broken folders, and load them again when the tables must be put back.
const std::string kLangDir = std::string(SOURCE_DIR) + "/assets/lang";

// Reads the "texts" object straight from the file without going through Localization, so the
// checks on the shipped files do not depend on the loader. A file that is not JSON, or an entry
// that is not a string, throws and fails the test that asked.
std::map<std::string, std::string> textsOf(const std::string& file) {
    std::ifstream in(file);
    json j = json::parse(in);
    std::map<std::string, std::string> m;
    for (auto it = j["texts"].begin(); it != j["texts"].end(); ++it) m[it.key()] = it.value().get<std::string>();
    return m;
}

// The places for arguments in a text, as a set: a translation may reorder or repeat them, but may
// not drop one or add one. "{1} / {0}" and "{0}: {1}" compare equal. One digit is matched, so {0}
// to {9}.
std::set<std::string> placeholders(const std::string& text) {
    std::set<std::string> out;
    static const std::regex re("\\{[0-9]\\}");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
        out.insert(it->str());
    return out;
}

// The code points of a UTF-8 text.
std::vector<char32_t> codePoints(const std::string& s) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte tells the length of the sequence. For é, the bytes C3 A9: C3 >> 5 is 6, so
        // n is 2; C3 & 1F leaves 3, and the next byte's low six bits (29 hex) make 3 * 64 + 41 =
        // 233, which is U+00E9.
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
        char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        // The size check keeps a sequence cut off at the end of the text from reading past it; the
        // step by n below then ends the loop.
        for (int k = 1; k < n && i + static_cast<size_t>(k) < s.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<size_t>(k)]) & 0x3F);
        out.push_back(cp);
        i += static_cast<size_t>(n);
    }
    return out;
}

// A folder of its own for one test, removed with everything in it when the object goes out of
// scope, also when an ASSERT leaves the test early.
struct TempFolder {
    std::string path;
    TempFolder() {
        // A writable array and not a string literal, because mkdtemp replaces the X's in place.
        char t[] = "/tmp/blockpuzzle-lang-XXXXXX";
        path = mkdtemp(t);
    }
    ~TempFolder() {
        // The overload with an error code is used so that a failed removal does not throw out of a
        // destructor.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// Runs the game as a process of its own. `env` goes in front of the command, where the shell takes
// NAME=value as a setting for that one run; stderr is joined to stdout so that the tests can
// search the log in the result's `out`.
CommandResult runGame(const std::string& args, const std::string& env = "") {
    return RunCommand(env + " " + std::string(GAME_BINARY) + " " + args + " 2>&1");
}

// If the game wrote no dump, the stream is empty and the parse throws, so a missing file fails the
// test instead of giving an empty object.
json readJson(const std::string& file) {
    std::ifstream in(file);
    return json::parse(in);
}

}  // namespace

// ------------------------------------------------------------------ the files --------

TEST(Languages, EveryShippedLanguageHoldsEveryEnglishTagWithItsPlaceholders) {
    const auto en = textsOf(kLangDir + "/en.json");
    // Guards the loops below: with an empty English table they would have nothing to compare and
    // would pass.
    ASSERT_GT(en.size(), 50u);
    int others = 0;
    for (const auto& e : fs::directory_iterator(kLangDir)) {
        if (e.path().extension() != ".json" || e.path().stem() == "en") continue;
        ++others;
        SCOPED_TRACE(e.path().filename().string());
        const auto t = textsOf(e.path().string());
        for (const auto& [tag, text] : en) {
            auto it = t.find(tag);
            // An ASSERT and not an EXPECT, since the lines after it read through the iterator.
            ASSERT_NE(it, t.end()) << "no text for " << tag;
            EXPECT_FALSE(it->second.empty()) << tag;
            EXPECT_EQ(placeholders(it->second), placeholders(text)) << tag << ": " << it->second;
        }
        // The other direction: the loop above finds tags a language lacks, this one finds tags
        // English lacks, so together they ask for equal sets of tags.
        for (const auto& [tag, text] : t) EXPECT_TRUE(en.count(tag)) << tag << " is not an English tag";
        // Tells a real translation from a copy of en.json saved under another name.
        EXPECT_NE(t.at("language.name"), en.at("language.name"));
    }
    // Without a minimum, a folder holding English alone would pass with no language compared.
    EXPECT_GE(others, 2);
}

TEST(Languages, EveryCharacterOfEveryLanguageIsInTheGamesFont) {
    ASSERT_EQ(TTF_Init(), 0);
    // The regular and the bold font can come from different files with different glyphs, so each
    // is asked for every character. The size given to TTF_OpenFont does not matter here, as a font
    // holds the same glyphs at any size.
    for (bool bold : {false, true}) {
        const std::string& file = eng::sdl::Renderer::FontFile(bold);
        ASSERT_FALSE(file.empty()) << (bold ? "bold" : "regular");
        TTF_Font* f = TTF_OpenFont(file.c_str(), 24);
        ASSERT_NE(f, nullptr) << file;
        for (const auto& e : fs::directory_iterator(kLangDir)) {
            if (e.path().extension() != ".json") continue;
            for (const auto& [tag, text] : textsOf(e.path().string()))
                for (char32_t cp : codePoints(text)) {
                    // A newline breaks the line and is not drawn as a glyph, so the font need not
                    // have one.
                    if (cp == '\n') continue;
                    EXPECT_TRUE(TTF_GlyphIsProvided32(f, static_cast<Uint32>(cp)))
                        << e.path().filename() << " " << tag << ": U+" << std::hex << static_cast<unsigned>(cp)
                        << " is not in " << file;
                }
        }
        TTF_CloseFont(f);
    }
    TTF_Quit();
}

TEST(Languages, EnglishKeepsTheTextsTheGameAlwaysShowed) {
    const auto en = textsOf(kLangDir + "/en.json");
    // The comparison is exact, down to the space after the line break and the one before the
    // question mark. Changing any of these texts in en.json has to be done here as well.
    const std::pair<const char*, const char*> cases[] = {
        {"revive.question.out_of_moves", "No more move!\n Do you want to revive ?"},
        {"revive.question.time_up", "Time Up!\nDo you want to revive ?"},
        {"revive.question.bomb_blast", "Bomb Blast!\nDo you want to revive ?"},
        {"level.popup", "Level {0}"},
        {"level.popup_target", "Target : {0}"},
        {"share.chooser", "Share your high score"},
        {"quest.7.title", "Starry Ninght"},
    };
    for (const auto& [tag, text] : cases) EXPECT_EQ(en.at(tag), text) << tag;
}

TEST(Languages, AFaultyLanguageFolderStopsTheLoadNamingTheFileAndTheEntry) {
    struct Case {
        const char* file;
        const char* body;
        const char* error;  // a part of the message
    };
    const Case cases[] = {
        {"fr.json", "{\"texts\": {\"a\": ", "lang/fr.json: not valid JSON"},
        {"fr.json", "[]", "lang/fr.json: expected an object"},
        {"fr.json", "{\"words\": {}}", "lang/fr.json: texts: expected an object"},
        {"fr.json", "{\"texts\": {\"Bad Tag\": \"x\", \"language.name\": \"F\"}}", "\"Bad Tag\" is not a tag"},
        {"fr.json", "{\"texts\": {\"a\": 3, \"language.name\": \"F\"}}", "texts: a: expected a text"},
        {"fr.json", "{\"texts\": {\"a\": \"x\"}}", "language.name: missing"},
        {"FR.json", "{\"texts\": {\"language.name\": \"F\"}}", "lang/FR.json: the file's name is not a language code"},
        {nullptr, nullptr, "lang/en.json: missing"},
    };
    // Each case gets a fresh folder with a good en.json and one bad file beside it, so the error
    // can come from that file alone. The last case puts nothing in the folder, which makes English
    // itself the missing file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        TempFolder d;
        if (c.file) {
            fs::copy_file(kLangDir + "/en.json", d.path + "/en.json");
            std::ofstream(d.path + "/" + c.file) << c.body;
        }
        std::string error;
        EXPECT_FALSE(Localization::Load(d.path, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    // Localization keeps its tables for the whole process, so the shipped ones are loaded again
    // after the failed loads. English must come first in the list of languages.
    std::string error;
    ASSERT_TRUE(Localization::Load(kLangDir, error)) << error;
    EXPECT_EQ(Localization::Languages().front().code, "en");
}

TEST(Languages, PlaceholdersAreFilledInAnyOrderAndBracesSurvive) {
    // Arguments are chosen by their number, not by the order in which the places appear. A doubled
    // opening brace gives one literal brace and starts no place: in "{{0}} {0}" the first part
    // comes out as "{0}}", its closing braces untouched, and only the second {0} becomes x.
    const struct {
        const char* text;
        std::vector<std::string> args;
        const char* out;
    } cases[] = {
        {"Level {0} passed", {"7"}, "Level 7 passed"},
        {"{1} / {0}", {"a", "b"}, "b / a"},
        {"{{0}} {0}", {"x"}, "{0}} x"},
        {"{2} left", {"a"}, "{2} left"},  // no such argument: as written
        {"no places", {"a"}, "no places"},
    };
    for (const auto& c : cases) EXPECT_EQ(eng::strings::Format(c.text, c.args), c.out) << c.text;
}

namespace {
// Label tests on the bare engine, with a resolver of the test's own in place of the game's tables.
class TaggedText : public enginetest::EngineFixture {
protected:
    void TearDown() override {
        // The resolver is global and holds a reference to a map local to the test, so it must not
        // stay installed once the test is over.
        eng::strings::SetResolver(nullptr);
        std::string error;
        Localization::Load(kLangDir, error);  // the game's tables back for the later tests
        EngineFixture::TearDown();
    }
};
}  // namespace

// A tagged label shows its tag's text of the moment: a change of the tables reaches it on
// its next read; a fixed text set later drops the tag.
TEST_F(TaggedText, ALabelLooksItsTagUpAgainAfterEveryChange) {
    std::map<std::string, std::string> table = {{"t", "one {0}"}};
    // Gives back the tag itself when the table has no entry. The count is checked first because
    // operator[] would add an empty text for an unknown tag.
    eng::strings::SetResolver([&table](const std::string& tag) { return table.count(tag) ? table[tag] : tag; });
    auto* t = scene->Create("L")->Add<eng::Text>();
    t->setTag("t", {"7"});
    EXPECT_EQ(t->text(), "one 7");
    // The label keeps the text it last looked up. Editing the map alone changes nothing on screen;
    // Changed() is what makes the next read look the tag up again, with the same arguments.
    table["t"] = "eins {0}";
    EXPECT_EQ(t->text(), "one 7");  // the tables did not say they changed
    // Taken before the change, and compared after Changed(), a read and a new setTag, to show that
    // the scene counts a new label text as a reason to draw again.
    const auto rev = scene->revision();
    eng::strings::Changed();
    EXPECT_EQ(t->text(), "eins 7");
    t->setTag("t", {"8"});
    EXPECT_EQ(t->text(), "eins 8");
    EXPECT_GT(scene->revision(), rev);
    // From here the label belongs to no tag, so a later Changed() must leave its text alone.
    t->setText("fixed");
    EXPECT_EQ(t->tag(), "");
    eng::strings::Changed();
    EXPECT_EQ(t->text(), "fixed");
    // With no resolver a label shows the bare tag, which keeps it readable where no tables are
    // installed.
    eng::strings::SetResolver(nullptr);
    t->setTag("no.resolver");
    EXPECT_EQ(t->text(), "no.resolver");
}

// ------------------------------------------------------------------ the executable ---

// A tag the language lacks shows its English text, and the log tells it once however
// often the label is drawn; an unknown stored language shows English, told once.
TEST(Languages, AMissingTagShowsEnglishAndIsToldOnce) {
    TempFolder d;
    const std::string assets = d.path + "/assets";
    // The whole assets folder is copied because a tag is about to be removed from fr.json, and the
    // source tree must stay as it is. BLOCKPUZZLE_ASSETS points the game at the copy.
    fs::copy(std::string(SOURCE_DIR) + "/assets", assets, fs::copy_options::recursive);
    json fr = readJson(assets + "/lang/fr.json");
    fr["texts"].erase("mode.level.hint");
    // The stream is a temporary, closed at the end of the statement, so the file is complete on
    // disk before the game starts.
    std::ofstream(assets + "/lang/fr.json") << fr.dump(1);
    // One stored value per line: key, type and value, with tabs between them.
    std::ofstream(d.path + "/prefs.txt") << "_language\ttext\tfr\n";
    const std::string env = "BLOCKPUZZLE_ASSETS=" + assets;
    CommandResult r = runGame("--headless --frames 90 --data-dir " + d.path + "/data --set-prefs " + d.path +
                                  "/prefs.txt --dump-state " + d.path + "/s.json --screenshot " + d.path + "/s.png",
                              env);
    ASSERT_EQ(r.code, 0) << r.out;
    const std::string line = "lang/fr.json: no text for \"mode.level.hint\": showing the English one";
    size_t first = r.out.find(line);
    ASSERT_NE(first, std::string::npos) << r.out;
    // Searching again from one past the first hit finds any second one, so npos here means the
    // line was logged exactly once over the 90 frames.
    EXPECT_EQ(r.out.find(line, first + 1), std::string::npos) << "told more than once:\n" << r.out;
    json s = readJson(d.path + "/s.json");
    EXPECT_EQ(s["language"], "fr");
    EXPECT_EQ(s["objects"]["Hint"]["text"], "reach the target score");  // the Level button's, in English
    EXPECT_EQ(s["objects"]["Caption"]["text"], "Réglages");             // the rest in French

    // A language that is not shipped (a file removed by an update): English, told once.
    std::ofstream(d.path + "/prefs2.txt") << "_language\ttext\txx\n";
    // A data folder of its own, so that the French stored by the first run plays no part in this
    // one.
    r = runGame("--headless --frames 30 --data-dir " + d.path + "/data2 --set-prefs " + d.path +
                    "/prefs2.txt --dump-state " + d.path + "/s2.json",
                env);
    ASSERT_EQ(r.code, 0) << r.out;
    const std::string unknown = "language \"xx\" is not shipped: showing English";
    first = r.out.find(unknown);
    ASSERT_NE(first, std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(unknown, first + 1), std::string::npos) << r.out;
    // The dump gives the language in use, not the stored "xx".
    EXPECT_EQ(readJson(d.path + "/s2.json")["language"], "en");
}

// The player's choice, made with taps on the language screen, is in the store (real
// SQLite in a temporary folder) and the next start shows the game in it; --set-prefs sets it too.
TEST(Languages, TheChoiceIsStoredAndSurvivesARestart) {
    TempFolder d;
    // The waits give each screen time to open before the next tap. The language is chosen by these
    // taps alone; this run gets no --set-prefs.
    std::ofstream(d.path + "/choose.txt") << "wait 0.5\ntap BtnLanguage\nwait 0.5\ntap BtnLang-es\nwait 0.5\n"
                                          << "dump " << d.path << "/chosen.json\n";
    CommandResult r = runGame("--headless --data-dir " + d.path + "/data --script " + d.path + "/choose.txt --trace " +
                              d.path + "/trace.txt");
    ASSERT_EQ(r.code, 0) << r.out;
    json chosen = readJson(d.path + "/chosen.json");
    EXPECT_EQ(chosen["language"], "es");
    std::ifstream trace(d.path + "/trace.txt");
    std::string all((std::istreambuf_iterator<char>(trace)), {});
    // The leading space and the newline make the search match a whole trace entry, not the start
    // of a longer one.
    EXPECT_NE(all.find(" lang es\n"), std::string::npos) << all;

    // A second process on the same data folder reads the value back, which shows that it reached
    // the disk.
    r = runGame("--print-prefs --data-dir " + d.path + "/data");
    EXPECT_NE(r.out.find("_language\ttext\tes\n"), std::string::npos) << r.out;

    // Nothing on this command line names a language, so Spanish can come only from the store.
    r = runGame("--headless --frames 30 --data-dir " + d.path + "/data --dump-state " + d.path + "/again.json");
    ASSERT_EQ(r.code, 0) << r.out;
    json again = readJson(d.path + "/again.json");
    EXPECT_EQ(again["language"], "es");
    EXPECT_EQ(again["objects"]["Hint"]["text"], "alcanza la puntuación");

    // The store still holds "es" at this point, so this also shows that --set-prefs wins over a
    // stored choice.
    std::ofstream(d.path + "/de.txt") << "_language\ttext\tde\n";
    r = runGame("--headless --frames 30 --data-dir " + d.path + "/data --set-prefs " + d.path +
                "/de.txt --dump-state " + d.path + "/de.json");
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(readJson(d.path + "/de.json")["objects"]["Hint"]["text"], "erreiche die Zielpunkte");
}

// ------------------------------------------------------------------ in play ----------

namespace {
// Tests inside a running game, in the test's own process: they tap buttons by name and read labels
// from the current scene.
class LangTest : public GameFixture {
protected:
    void Launch(const std::string& language = "") {
        if (!language.empty()) {
            // The language is written before the game starts, and the block closes this store
            // before the game opens the same file. With no language given, whatever is already
            // stored stays.
            eng::PrefStore pre(dir.path + "/prefs.sqlite");
            pre.SetString("_language", language);
            pre.Save();
        }
        LaunchOnSelection();
    }
    void Settle() { Seconds(0.3); }
    std::vector<std::string> screens() { return StackManager::instance->ScreenNames(); }
    eng::Text* label(const std::string& path) {
        eng::Object* o = eng::Scene::current().Find(path);
        return o ? o->Get<eng::Text>() : nullptr;
    }
    std::string text(const std::string& name, const std::string& child = "") {
        eng::Object* o = eng::Scene::current().Find(name);
        if (o && !child.empty()) o = o->Find(child);
        eng::Text* t = o ? o->Get<eng::Text>() : nullptr;
        return t ? t->text() : "<none>";
    }
    // Every label on view with a letter in it that shows no tag's text.
    std::vector<std::string> untagged() {
        std::vector<std::string> out;
        // Walks the scene from its roots, carrying the path of the parent in `at`. An inactive
        // object ends the walk for everything under it, so a hidden popup is not checked until a
        // test opens it.
        std::function<void(const eng::Object&, const std::string&)> walk = [&](const eng::Object& o,
                                                                               const std::string& at) {
            // The simulated ad network's banner and adverts are not the game's texts.
            if (!o.activeSelf() || o.name() == "AdBanner" || o.name() == "AdOverlay") return;
            const std::string here = at + "/" + o.name();
            if (auto* t = o.Get<eng::Text>(); t && t->tag().empty() && !t->text().empty()) {
                // Only A to Z in either case count as letters. A label such as "12" or "0:30"
                // reads the same in each language and needs no tag.
                bool letters = false;
                for (char c : t->text()) letters |= (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
                // The language buttons show each language under its own name, on purpose.
                const bool languageName = at.find("/BtnLang-") != std::string::npos;
                // Player names are the players' own.
                const bool playerName = o.name() == "InputNameText" || o.name() == "MineName" || o.name() == "RowName";
                if (letters && !languageName && !playerName) out.push_back(here + ": " + t->text());
            }
            for (const auto& c : o.children()) walk(*c, here);
        };
        for (const auto& r : eng::Scene::current().roots()) walk(*r, "");
        return out;
    }
};
}  // namespace

TEST_F(LangTest, EveryLabelOnEveryScreenShowsATagsText) {
    Launch();
    EXPECT_EQ(untagged(), std::vector<std::string>{}) << "the selection screen";
    struct Step {
        const char* what;
        std::function<void()> open;
    };
    // The order matters: the language screen is reached by a button on the settings screen, so its
    // step must directly follow "Settings". An ASSERT inside one of these functions leaves that
    // function only; the loop then goes on to its own check.
    const Step steps[] = {
        {"Settings", [&] { ASSERT_TRUE(Tap("BtnMore")); }},
        {"SelectLanguage", [&] { ASSERT_TRUE(Tap("BtnSettingsLanguage")); }},
        {"Shop", [&] { StackManager::instance->SpawnUIScreen("Shop", true); }},
        {"the settings popup", [&] { ASSERT_TRUE(Tap("BtnSettings")); }},
        {"the rating popup", [&] { ASSERT_TRUE(Tap("BtnRate")); }},
        {"the leaderboard", [&] { ASSERT_TRUE(Tap("BtnRanks")); }},
        {"Paused", [&] { StackManager::instance->SpawnUIScreen("Paused", true); }},
        {"Quit-Confirm-Game", [&] { StackManager::instance->SpawnUIScreen("Quit-Confirm-Game", true); }},
        {"Help-Classic", [&] { StackManager::instance->SpawnUIScreen("Help-Classic", true); }},
        {"the quest screen", [&] { ASSERT_TRUE(Tap("BtnQuest")); }},
        {"the quest success popup",
         [&] {
             ASSERT_TRUE(Tap("BtnQuest"));
             Settle();
             AdmobController::_ad->_plusskill = plusSkill::Q1;  // what a finished quest video grants
             // Called directly, in place of watching an advert to its end.
             QuestUI::GrantVideoQuest(1);
             ASSERT_TRUE(QuestUI::_questUi->successShown());
         }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (std::string(s.what) != "SelectLanguage") {  // that one opens from the settings screen
            // Each of the other steps starts from a fresh game, so a screen left open by the step
            // before cannot cover the next button or add its labels to the check.
            TearDown();
            Launch();
        }
        Settle();
        s.open();
        Seconds(0.5);
        EXPECT_EQ(untagged(), std::vector<std::string>{});
    }
    // A first game of each mode: the hand over the tray, and the mode's help on top.
    for (GameMode m : {GameMode::CLASSIC, GameMode::TIMED, GameMode::BLAST}) {
        SCOPED_TRACE(GameModeName(m));
        TearDown();
        StartGame(m, 7, /*tutorialDone=*/false);
        Seconds(1.5);
        const auto help = StackManager::instance->ScreenNames();
        // The timed and the blast game show two helps at once, the classic one and their own, so
        // Help-Classic is expected in all three modes.
        EXPECT_NE(std::find(help.begin(), help.end(), "Help-Classic"), help.end());
        if (m != GameMode::CLASSIC) {
            EXPECT_NE(std::find(help.begin(), help.end(), m == GameMode::TIMED ? "Help-TimeMode" : "Help-Bomb-Mode"),
                      help.end());
        }
        EXPECT_EQ(untagged(), std::vector<std::string>{}) << "the first game's help";
    }
    // Every skill popup, shown for each skill kind in turn (each reads the pending kind),
    // and the shop's too-few-stars notice.
    auto skillPopups = [&] {
        // Looked up again on each call: the bar and its popups belong to the running game, and the
        // loop below starts a new one for every mode.
        Slskill* bar = Slskill::_skill;
        ASSERT_NE(bar, nullptr);
        ASSERT_NE(UIMain::_UImain, nullptr);
        eng::Object* shop = bar->_poupIcrea;
        const struct {
            const char* what;
            eng::Object* popup;
        } popups[] = {{"the skill shop", shop},
                      {"the first-use popup", bar->_poupIcreaFirst},
                      {"the locked popup", bar->_poupNotUnLockSkll},
                      {"the skill-received popup", bar->_popupNhanSkill},
                      {"the used-up popup", UIMain::_UImain->_poupDksdSkill}};
        for (const auto& p : popups)
            for (plusSkill k : {plusSkill::exchange, plusSkill::time, plusSkill::rota, plusSkill::bomb}) {
                SCOPED_TRACE(std::string(p.what) + " of " + PlusSkillName(k));
                ASSERT_NE(p.popup, nullptr);
                // Set before the popup is shown, since a popup takes its texts from the pending
                // kind as it opens. Afterwards it is hidden again, so the next check does not walk
                // it too.
                AdmobController::_ad->_plusskill = k;
                p.popup->SetActive(true);
                // Turned on by hand, because the walk would pass over the notice while it is
                // inactive.
                if (p.popup == shop) shop->Get<PanelIcreasting>()->_notStar->SetActive(true);
                Seconds(0.6);
                EXPECT_EQ(untagged(), std::vector<std::string>{});
                p.popup->SetActive(false);
            }
    };
    // A game to its end: the play screen with the skills bar and its popups, the revive
    // offer, the game-over screen.
    for (GameMode m : {GameMode::CLASSIC, GameMode::TIMED, GameMode::BLAST}) {
        SCOPED_TRACE(GameModeName(m));
        TearDown();
        StartGame(m);
        Seconds(1.5);
        EXPECT_EQ(untagged(), std::vector<std::string>{}) << "the play screen";
        skillPopups();
        // With every cell filled no shape in the tray has a place left, so the status check that
        // follows finds no move and brings up the revive offer without a game being played
        // through.
        for (Block* b : GamePlay::_gameplay->blockGrid)
            if (!b->isFilled) Fill(b->rowID, b->columnID, 2);
        BlockShapeSpawner::_blockShape->CheckOnBoardShapeStatus();
        Seconds(2);
        EXPECT_EQ(untagged(), std::vector<std::string>{}) << "the revive offer";
        ASSERT_TRUE(Tap("btnNoThanks"));
        Seconds(3);
        EXPECT_EQ(untagged(), std::vector<std::string>{}) << "the game-over screen";
    }
}

// A change of language reaches every label already on screen, in the frame of the tap.
TEST_F(LangTest, ATapOnALanguageChangesTheLabelsOnScreenStoresAndTicksIt) {
    Launch();
    ASSERT_TRUE(Tap("BtnMore"));
    Settle();
    EXPECT_EQ(text("LanguageInUse"), "English");
    ASSERT_TRUE(Tap("BtnSettingsLanguage"));  // the language screen takes the settings screen's place
    EXPECT_EQ(screens(), (std::vector<std::string>{"SelectLanguage", "SelectMode"}));
    Settle();
    // This pointer is used again after the tap on French: the test counts on the language change
    // updating the screen in place and not building it anew.
    eng::Object* tickEn = eng::Scene::current().Find("BtnLang-en")->Find("Tick");
    EXPECT_TRUE(tickEn->activeSelf());
    EXPECT_EQ(text("btn-classic", "Label"), "LEVEL");
    const uint64_t before = eng::Scene::current().revision();
    ASSERT_TRUE(Tap("BtnLang-fr"));
    EXPECT_GT(eng::Scene::current().revision(), before);  // the window draws the change
    EXPECT_EQ(Localization::Current(), "fr");
    // No frame is run between the tap and these reads, so a label that needed another frame to
    // follow would fail here.
    EXPECT_EQ(text("btn-classic", "Label"), "NIVEAUX");
    EXPECT_EQ(text("btn-timed", "Hint"), "bats la montre");
    EXPECT_EQ(text("BtnSettings", "Caption"), "Réglages");
    EXPECT_EQ(text("SelectLanguage-Panel", "Title"), "LANGUE");
    EXPECT_FALSE(tickEn->activeSelf());
    EXPECT_TRUE(eng::Scene::current().Find("BtnLang-fr")->Find("Tick")->activeSelf());
    // The choice must be in both places: the profile the running game uses and the store the next
    // start reads.
    EXPECT_EQ(GlobalVariables::_globalVariables->_language, "fr");
    EXPECT_EQ(eng::PrefStore::current().GetString("_language"), "fr");
    // The long-lived popups, built before the change, follow it too.
    Settle();
    ASSERT_TRUE(Tap("BtnLanguageClose"));
    Settle();
    ASSERT_TRUE(Tap("BtnSettings"));
    EXPECT_EQ(text("PopupSettings-Panel", "Title"), "RÉGLAGES");
    // And back to English.
    Localization::Choose("en");
    EXPECT_EQ(text("PopupSettings-Panel", "Title"), "SETTINGS");
}

TEST_F(LangTest, GameTextsWithNumbersFollowTheLanguage) {
    // Run only to put German in the store. StartGame takes no language, but it starts on the same
    // folder after the TearDown and finds it there.
    Launch("de");
    TearDown();
    StartGame(GameMode::TIMED);
    Seconds(1.5);
    for (Block* b : GamePlay::_gameplay->blockGrid)
        if (!b->isFilled) Fill(b->rowID, b->columnID, 2);
    BlockShapeSpawner::_blockShape->CheckOnBoardShapeStatus();
    Seconds(1);
    GamePlayUI* ui = GamePlayUI::_gameplayui;
    ASSERT_NE(ui, nullptr);
    ASSERT_TRUE(ui->_poupRive && ui->_poupRive->activeInHierarchy()) << "no revive offer";
    eng::Text* question = ui->_poupRive->Get<PopupRive>()->_txtpoupRevie;
    // The board is full and the clock has not run out, so even in the timed mode this is the
    // question about moves, not the one about time.
    EXPECT_EQ(question->text(), "Kein Zug mehr!\nWeiterspielen?");
    EXPECT_EQ(ui->txtAlertText->text(), "KEIN ZUG MEHR");
    Localization::Choose("es");  // a label set by the game follows a later change too
    EXPECT_EQ(question->text(), "¡Sin movimientos!\n¿Quieres revivir?");
    EXPECT_EQ(ui->txtAlertText->text(), "SIN MOVIMIENTOS");
    EXPECT_EQ(eng::strings::Lookup("level.popup_target", {"1090"}), "Objetivo : 1090");
    Localization::Choose("en");
}

// ------------------------------------------------------------------ the shop ---------

TEST_F(LangTest, TheShopSellsAChargeOnlyForItsFullPriceInStars) {
    // The cases sit on both sides of each edge: 14 stars do not buy item 0 and 15 do. Item 3 with
    // 45 stars leaves 25, still enough for its price of 20, so its button must stay lit after the
    // purchase.
    struct Case {
        int index;
        int stars;
        bool bought;
    };
    const Case cases[] = {{0, 14, false}, {0, 15, true},  {1, 10, true}, {1, 9, false},
                          {2, 10, true},  {3, 19, false}, {3, 20, true}, {3, 45, true}};
    Launch();
    for (const Case& c : cases) {
        const std::string kind = Shop::kItems[static_cast<size_t>(c.index)].kind;
        SCOPED_TRACE(kind + " with " + std::to_string(c.stars) + " stars");
        auto& gv = *GlobalVariables::_globalVariables;
        // All cases share one profile. Taking off the whole balance first makes the count exactly
        // c.stars, whatever the case before left.
        gv.Add_truStar(gv._Star);
        gv.Add_Star(c.stars);
        // Charges bought in earlier cases remain, so the result is compared with the number held
        // just before the tap.
        const int charges = Shop::Charges(c.index);
        ASSERT_TRUE(Tap("BtnShop"));
        Settle();
        EXPECT_EQ(text("txtShopStars"), std::to_string(c.stars));
        const std::string button = "BtnShopBuy-" + kind;
        const int price = Shop::kItems[static_cast<size_t>(c.index)].price;
        // Finds the button again at each call, so the colour is the one of the moment, before and
        // after the purchase.
        auto face = [&] { return eng::Scene::current().Find(button)->Get<eng::Image>()->color(); };
        const eng::Color grey{0.55f, 0.56f, 0.62f, 1};
        EXPECT_EQ(face() == grey, c.stars < price);
        // The tap must land even on a grey button: being too poor changes its colour and the
        // outcome, not whether it can be pressed.
        ASSERT_TRUE(Tap(button));
        EXPECT_EQ(gv._Star, c.bought ? c.stars - price : c.stars);
        EXPECT_EQ(Shop::Charges(c.index), charges + (c.bought ? 1 : 0));
        // The default of -1 matters when the balance falls to 0, as with 15 stars for item 0: a
        // key that was never stored would otherwise read as the right answer.
        EXPECT_EQ(eng::PlayerPrefs::GetInt("_Star", -1), gv._Star);  // stored at once
        EXPECT_EQ(text("ShopOwned-" + kind), "You have: " + std::to_string(Shop::Charges(c.index)));
        EXPECT_EQ(text("txtShopStars"), std::to_string(gv._Star));
        EXPECT_EQ(face() == grey, gv._Star < price);
        Settle();
        ASSERT_TRUE(Tap("BtnShopClose"));
        Settle();
        EXPECT_EQ(screens(), std::vector<std::string>{"SelectMode"});
    }
}

TEST_F(LangTest, TheSettingsScreenShowsThePlayersGame) {
    {
        // The block closes the store before the game opens it. The four values all differ, so a
        // card showing another card's value is caught.
        eng::PrefStore pre(dir.path + "/prefs.sqlite");
        pre.SetInt("_levelt", 12);
        pre.SetInt("_Star", 31);
        pre.SetInt("best_score_survival", 870);
        pre.SetInt("best_score_bomb", 455);
        pre.Save();
    }
    Launch();
    ASSERT_TRUE(Tap("BtnMore"));
    EXPECT_EQ(text("CardLevel"), "12");
    EXPECT_EQ(text("CardStars"), "31");
    EXPECT_EQ(text("CardBestTime"), "870");
    EXPECT_EQ(text("CardBestBlast"), "455");
}

// ------------------------------------------------------------------ in a window ------

#include <SDL2/SDL_image.h>

#include "PrivateX.hpp"

// The settings popup in a real window, in English and in French: its title in the dump,
// and the title's part of the screenshot differs between the two.
TEST(EndToEnd, PopupTextInAWindowFollowsTheLanguage) {
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "Xvfb not installed";
    PrivateX x;
    ASSERT_TRUE(x.start()) << "could not start Xvfb";
    // The game is started as a child process and inherits this, so its window opens on the private
    // display.
    setenv("DISPLAY", x.display.c_str(), 1);
    TempFolder d;
    std::ofstream(d.path + "/s.txt") << "wait 1\ntap BtnSettings\nwait 1\n";
    std::ofstream(d.path + "/fr.txt") << "_language\ttext\tfr\n";
    std::map<std::string, std::vector<Uint32>> titles;
    for (const std::string lang : {"en", "fr"}) {
        SCOPED_TRACE(lang);
        // Each language has its own data folder, so the French setting cannot reach the English
        // run, nor the other way round.
        const std::string data = d.path + "/" + lang, shot = data + ".png", state = data + ".json";
        CommandResult r =
            runGame("--size 540x960 --data-dir " + data + " --script " + d.path + "/s.txt --dump-state " + state +
                    " --screenshot " + shot + (lang == "fr" ? " --set-prefs " + d.path + "/fr.txt" : ""));
        ASSERT_EQ(r.code, 0) << r.out;
        json j = readJson(state);
        EXPECT_EQ(j["language"], lang);
        EXPECT_EQ(j["popupText"]["PopupSettings"], lang == "en" ? "SETTINGS" : "RÉGLAGES") << j["popupText"];
        SDL_Surface* png = IMG_Load(shot.c_str());
        ASSERT_NE(png, nullptr) << "no screenshot";
        // Converted so that every pixel is one 32-bit value with its channels at known places,
        // whatever format the PNG was loaded in.
        SDL_Surface* rgb = SDL_ConvertSurfaceFormat(png, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(png);
        ASSERT_NE(rgb, nullptr);
        // The title's band: the panel (960 tall, centred 40 above the middle) less 100.
        const int y0 = rgb->h / 2 - static_cast<int>((40 + 480 - 100 + 50) * rgb->h / 1920.f);
        const int y1 = y0 + static_cast<int>(100 * rgb->h / 1920.f);
        auto* px = static_cast<Uint32*>(rgb->pixels);
        int gold = 0;
        for (int y = y0; y < y1; ++y)
            for (int xx = 0; xx < rgb->w; ++xx) {
                // The pitch is the length of a row in bytes and may include padding, so a quarter
                // of it, not the width, is the step from row to row.
                const Uint32 p = px[y * (rgb->pitch / 4) + xx];
                titles[lang].push_back(p);
                const int rr = (p >> 16) & 0xFF, gg = (p >> 8) & 0xFF, bb = p & 0xFF;
                gold += rr > 200 && gg > 150 && bb < 120;  // the title's gold letters
            }
        SDL_FreeSurface(rgb);
        // Proves that the band really holds a title. Without it, a band in the wrong place could
        // still differ between the pictures for some other reason.
        EXPECT_GT(gold, 200) << "no title drawn in the band";
    }
    // The pixels are compared by index below, which needs two bands of the same size.
    ASSERT_EQ(titles["en"].size(), titles["fr"].size());
    size_t differ = 0;
    for (size_t i = 0; i < titles["en"].size(); ++i) differ += titles["en"][i] != titles["fr"][i];
    // More than one pixel in fifty must differ: for a band of 540 by 50, or 27000 pixels, that is
    // more than 540.
    EXPECT_GT(differ, titles["en"].size() / 50) << "the two titles look alike";
}
