// Every label of the shell's screens and popups, and of each mode's play screen, fits
// its box in every shipped language: drawn at no less than 80% of its size (with large
// text, of its larger size), clear of the texts and icons beside it (tests/TextFit.hpp lays them out as the renderer
// does, in the game's font).
#include <functional>
#include <string>
#include <vector>

#include "engine/prefs.hpp"
#include "game/persist/GameOver.hpp"
#include "game/persist/profile/GlobalVariables.hpp"
#include "game/shell/stack/StackManager.hpp"
#include "GameFixture.hpp"
#include "TextFit.hpp"

namespace {

struct ScreenCase {
    const char* name;
    std::function<void(GameFixture&)> open;  // from the selection screen
    const char* root;                        // the object whose texts are checked
    int level = 0;                           // the player's level (Level mode), when it matters
};

}  // namespace

class TextFit : public GameFixture {
public:
    using GameFixture::Back;
    using GameFixture::Frames;
    using GameFixture::Seconds;
    using GameFixture::Tap;

    void Launch(const std::string& language, int level = 0, bool largeText = false) {
        {
            eng::PrefStore pre(dir.path + "/prefs.sqlite");
            pre.SetString("_language", language);
            if (level > 0) pre.SetInt("_levelt", level);
            if (largeText) pre.SetInt("_largeText", 1);
            pre.Save();
        }
        ReturningPlayer();
        LaunchOnSelection();
        Seconds(1.5);
    }
    void CheckEveryScreen(bool largeText);
};

void TextFit::CheckEveryScreen(bool largeText) {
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
    for (int level : {10, 15})
        cases.push_back({"the skill unlocked",
                         [tap](GameFixture& f) {
                             tap("btn-classic")(f);
                             if (f.HasFatalFailure()) return;
                             static_cast<TextFit&>(f).Seconds(1.5);  // the unlock comes 1.5 s after the bar
                             ASSERT_NE(eng::Scene::current().Find("PopupSkillReceived"), nullptr);
                         },
                         "PopupSkillReceived", level});
    for (const char* language : {"en", "fr", "de", "es"}) {
        for (const ScreenCase& c : cases) {
            SCOPED_TRACE(std::string(language) + ", " + c.name + (c.level ? ", level " + std::to_string(c.level) : ""));
            if (app) app->Shutdown();
            app.reset();
            for (auto& e : std::filesystem::directory_iterator(dir.path)) std::filesystem::remove_all(e.path());
            Launch(language, c.level, largeText);
            ASSERT_FLOAT_EQ(eng::Text::sizeScale, largeText ? 1.25f : 1.f);
            c.open(*this);
            if (HasFatalFailure()) return;
            eng::Object* root = eng::Scene::current().Find(c.root);
            ASSERT_NE(root, nullptr) << c.root << " is not on view";
            for (const std::string& p : textfit::Problems(root)) ADD_FAILURE() << p;
        }
    }
    if (app) app->Shutdown();
    app.reset();
    eng::Text::sizeScale = 1;
}

TEST_F(TextFit, EveryLabelOfTheShellAndThePlayScreensFitsInEveryLanguage) { CheckEveryScreen(false); }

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
