// The screens' layouts (assets/screens/): the game's own files load, a screen drawn from
// one has the objects the file names, and a bad file stops the start with its path and
// the place of the fault.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "game/scene/Layouts.hpp"
#include "GameFixture.hpp"
#include "RunCommand.hpp"

namespace fs = std::filesystem;

namespace {

// A valid file that the tests share. The first build test loads it alone, every BadLayout case
// writes it as the good neighbour of the broken file, and the last case writes it a second time to
// get two files for the screen "Box". What it leaves out counts as well: the panel has no "pos"
// and Msg has no font size, so the defaults can be checked.
const std::string kGood = R"({"screen": "Box", "panel": {"size": [800, 600], "title": "quit.title"},
  "objects": [{"name": "Msg", "kind": "text", "tag": "quit.question", "size": [700, 90]},
              {"name": "BtnOk", "kind": "button", "tag": "quit.stay", "size": [300, 120], "pos": [0, -150],
               "color": "green", "children": [{"name": "Dot", "kind": "image", "sprite": "", "size": [10, 10],
                                               "color": [1, 0, 0, 1]}]}]})";

// One row of the BadLayout table: a broken file's text and the message it must give. The text is a
// std::string, so a row can hold either a literal or kGood itself.
struct BadCase {
    const char* what;
    std::string text;
    // It is searched for as part of the error, so it may stop early: "objects[0] (A) large lines:"
    // pins the place and leaves the rest of the wording free.
    const char* fault;  // the place and the fault, after the file's path
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// BadCase. Without it a failed case would be printed as the raw bytes of the struct instead of its
// short name.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.what; }

class BadLayout : public ::testing::TestWithParam<BadCase> {};

}  // namespace

TEST(Layouts, TheGamesOwnLayoutsLoad) {
    std::map<std::string, layout::Screen> screens;
    std::string error;
    ASSERT_TRUE(layout::LoadAll(std::string(SOURCE_DIR) + "/assets/screens", screens, error)) << error;
    // Screens are keyed by the "screen" name written inside the file, not by the file's name:
    // below, box.json is found as "Box". The check is an EXPECT, so one run lists every missing
    // screen. Screens beyond this list do not fail the test.
    for (const char* name : {"Paused", "Quit-Confirm-Game", "PopupSettings", "PopupRate", "GameOver", "PopupRive",
                             "LevelUp", "LevelCheckPoint", "LevelComplete", "PopupSkillShop", "PopupSkillFirstUse",
                             "PopupSkillLocked", "PopupSkillReceived", "PopupSkillUsedUp", "PlayHUD", "PlayTimeBar"})
        EXPECT_TRUE(screens.count(name)) << name;
}

TEST(Layouts, AFileIsReadWithItsDefaultsAndBuiltUnderItsParent) {
    TempDir dir;
    // The stream is a temporary: it is destroyed at the end of the statement, which flushes and
    // closes the file before LoadAll reads it. A named stream would still be open, and its text
    // perhaps unwritten, at the load.
    std::ofstream(dir.path + "/box.json") << kGood;
    std::map<std::string, layout::Screen> screens;
    std::string error;
    ASSERT_TRUE(layout::LoadAll(dir.path, screens, error)) << error;
    const layout::Screen& s = screens.at("Box");
    EXPECT_TRUE(s.panel.present);
    EXPECT_EQ(s.panel.pos.y, 40.f);  // the default place of a panel
    ASSERT_EQ(s.objects.size(), 2u);
    EXPECT_EQ(s.objects[0].fontSize, 40);  // the default size of a text
    // Dot is nested in BtnOk, so this reads a child's colour, given as the four numbers [1, 0, 0,
    // 1] and not as a palette name like the button's "green".
    EXPECT_EQ(s.objects[1].children.at(0).color.r, 1.f);

    eng::Scene scene;
    eng::Object* root = scene.Create("Root", nullptr);
    // Loading only fills plain descriptions; the scene objects are made here, from the list, under
    // the given root.
    layout::Build(s.objects, root);
    ASSERT_NE(root->Find("Msg"), nullptr);
    EXPECT_EQ(root->Find("Msg")->Get<eng::Text>()->fontSize, 40);
    EXPECT_EQ(root->Find("BtnOk")->localPosition().y, -150.f);
    // Dot hangs under its button and not under the root, so it is reached by a path with a slash.
    EXPECT_NE(root->Find("BtnOk/Dot"), nullptr);
    EXPECT_NO_FATAL_FAILURE(layout::ButtonIn(root, "BtnOk"));
}

// A group holds its children without drawing; a hidden object is built with its parts;
// a text's own outline replaces the widgets' shadow; an empty value is a label the code
// fills in.
TEST(Layouts, GroupsHiddenObjectsOutlinesAndEmptyLabels) {
    TempDir dir;
    // Only the group has "active": false; its children say nothing about it. Count has an empty
    // "value", which is not the same as having none: a text with neither a tag nor a value is
    // refused by the load, as the bad cases below show.
    std::ofstream(dir.path + "/g.json") << R"({"screen": "G", "objects": [
        {"name": "Box", "kind": "group", "size": [300, 200], "pos": [10, 20], "active": false, "children": [
            {"name": "Title", "kind": "text", "tag": "quit.title", "size": [300, 80], "outline": [1, 0, 0, 0.5]},
            {"name": "Count", "kind": "text", "value": "", "size": [100, 80]}]}]})";
    std::map<std::string, layout::Screen> screens;
    std::string error;
    ASSERT_TRUE(layout::LoadAll(dir.path, screens, error)) << error;
    eng::Scene scene;
    eng::Object* root = scene.Create("Root", nullptr);
    layout::Build(screens.at("G").objects, root);
    eng::Object* box = root->Find("Box");
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->activeSelf());
    EXPECT_EQ(box->Get<eng::Image>(), nullptr);  // draws nothing itself
    EXPECT_EQ(box->size().x, 300.f);
    EXPECT_EQ(box->localPosition().y, 20.f);
    const eng::Text& title = layout::TextIn(root, "Box/Title");
    EXPECT_EQ(title.outline.r, 1.f);
    // 0.5 and 1 have exact binary forms, so the outline can be compared for equality after being
    // read from text.
    EXPECT_EQ(title.outline.a, 0.5f);
    EXPECT_EQ(layout::TextIn(root, "Box/Count").text(), "");
}

// A group places its children; a tapped image is a button; a hidden object is built
// whole and hidden; a button's label is moved and sized as the file says.
TEST(Layouts, GroupsTapsHiddenObjectsAndLabelsAreBuiltAsWritten) {
    TempDir dir;
    std::ofstream(dir.path + "/row.json") << R"({"screen": "Row", "objects": [
      {"name": "Row", "kind": "group", "pos": [0, 300], "scale": 0.5, "children": [
        {"name": "Chip", "kind": "image", "sprite": "", "size": [80, 80], "color": "#FF8000", "tap": true,
         "active": false, "children": [{"name": "Dot", "kind": "text", "value": "", "size": [10, 10]}]},
        {"name": "Bar", "kind": "image", "sprite": "", "size": [200, 20], "fill": 0.25},
        {"name": "BtnGo", "kind": "button", "value": "12", "size": [190, 100], "color": "green",
         "label": {"pos": [28, 0], "fontSize": 30, "align": "left"}}]}]})";
    std::map<std::string, layout::Screen> screens;
    std::string error;
    ASSERT_TRUE(layout::LoadAll(dir.path, screens, error)) << error;
    eng::Scene scene;
    eng::Object* root = scene.Create("Root", nullptr);
    layout::Build(screens.at("Row").objects, root);
    eng::Object& row = layout::ObjectIn(root, "Row");
    EXPECT_EQ(row.localPosition().y, 300.f);
    EXPECT_EQ(row.localScale().x, 0.5f);
    EXPECT_EQ(row.size().x, 100.f);  // a group without a size keeps an object's own
    eng::Object* chip = root->Find("Row/Chip");
    ASSERT_NE(chip, nullptr);
    EXPECT_FALSE(chip->activeSelf());
    EXPECT_NE(chip->Find("Dot"), nullptr);  // its children were built before it was hidden
    EXPECT_TRUE(chip->Get<eng::Image>()->raycastTarget);
    // The addresses are compared, so it must be the very button on the chip. The bare name "Chip"
    // is enough for ButtonIn although the chip lies one level down, under Row, and is hidden.
    EXPECT_EQ(&layout::ButtonIn(root, "Chip"), chip->Get<eng::Button>());
    // The green part of "#FF8000" is hex 80, which is 128, so 128 / 255 or about 0.502 is
    // expected. That fraction is not exact in binary, hence the small tolerance.
    EXPECT_NEAR(chip->Get<eng::Image>()->color().g, 128 / 255.f, 1e-6);
    EXPECT_EQ(layout::ImageIn(root, "Bar").fillAmount(), 0.25f);
    // The file names no object "Label": building a button makes this child, and the button's
    // "label" block sets its place, font size and alignment.
    eng::Text& label = layout::TextIn(root, "Row/BtnGo/Label");
    EXPECT_EQ(label.text(), "12");
    EXPECT_EQ(label.fontSize, 30);
    EXPECT_EQ(label.align, eng::Text::Align::Left);
    // The label's "pos" of [28, 0] moves the label's own object within the button, not the button
    // itself.
    EXPECT_EQ(label.gameObject()->localPosition().x, 28.f);
}

// A burst is made as the file sets it and bursts at once when it says "play"; one object
// of a file is built alone, under the parent the code gives it.
TEST(Layouts, ABurstIsMadeAsWrittenAndOneObjectIsBuiltAlone) {
    TempDir dir;
    std::ofstream(dir.path + "/fx.json") << R"({"screen": "Fx", "objects": [
      {"name": "Other", "kind": "image", "sprite": "", "size": [10, 10]},
      {"name": "Blast", "kind": "group", "size": [900, 900], "children": [
        {"name": "Now", "kind": "particles", "color": [1, 0.5, 0, 1], "count": 40, "speed": 700, "lifetime": 0.9,
         "dot": 34, "play": true},
        {"name": "Later", "kind": "particles"}]}]})";
    std::map<std::string, layout::Screen> screens;
    std::string error;
    ASSERT_TRUE(layout::LoadAll(dir.path, screens, error)) << error;
    eng::Scene scene;
    eng::Object* root = scene.Create("Root", nullptr);
    // This form of Build takes a single node, picked from the screen by name, and returns the
    // object it made. Blast comes with its children, while its neighbour Other must not appear
    // under the root.
    eng::Object* blast = layout::Build(layout::NodeOf(screens.at("Fx"), "Blast"), root);
    ASSERT_NE(blast, nullptr);
    EXPECT_EQ(blast->parent(), root);
    EXPECT_EQ(root->Find("Other"), nullptr);
    // The outer parentheses are needed: the preprocessor does not treat braces as grouping, so the
    // comma in {900, 900} would otherwise split the macro's arguments.
    EXPECT_EQ(blast->size(), (eng::Vec2{900, 900}));
    auto* now = layout::ObjectIn(blast, "Now").Get<eng::ParticleEffect>();
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->count, 40);
    EXPECT_EQ(now->speed, 700.f);
    EXPECT_EQ(now->lifetime, 0.9f);
    // The file's "dot" key ends up in the effect's size field, while the object's own size comes
    // from the "size" key.
    EXPECT_EQ(now->size, 34.f);
    EXPECT_EQ(now->color.g, 0.5f);
    // No frame has been run since Build, so all 40 dots must already be there: "play" bursts
    // during the build.
    EXPECT_EQ(now->particles().size(), 40u);
    auto* later = layout::ObjectIn(blast, "Later").Get<eng::ParticleEffect>();
    ASSERT_NE(later, nullptr);
    EXPECT_FALSE(later->isPlaying());                      // the code plays it
    // The expected count is taken from a fresh effect instead of a written number, so the test
    // still holds if the engine's default changes.
    EXPECT_EQ(later->count, eng::ParticleEffect().count);  // a burst made in code's defaults
}

// Each case puts a good a.json beside the broken b.json, so the load must fail even with a valid
// file present, and the error must name the broken one. In the duplicate screen case both files
// hold the same text and the fault is expected at b.json, so a.json has to be taken first.
TEST_P(BadLayout, StopsTheLoadWithThePathAndThePlace) {
    const BadCase& c = GetParam();
    TempDir dir;
    std::ofstream(dir.path + "/a.json") << kGood;
    std::ofstream(dir.path + "/b.json") << c.text;
    std::map<std::string, layout::Screen> screens;
    std::string error;
    // An EXPECT lets the test go on, so the message is still checked and printed if the load
    // wrongly succeeds.
    EXPECT_FALSE(layout::LoadAll(dir.path, screens, error));
    // The expected text is joined as path, colon, place and fault, for example "<dir>/b.json:
    // objects[0] (A) children[1] (C): no size".
    EXPECT_NE(error.find(dir.path + "/b.json: " + c.fault), std::string::npos) << error;
}

// A place is read from the outside in: the index counted from 0, the object's name in brackets if
// it has one, then the key. So "objects[0] (A) children[1] (C)" is the second child of the first
// object. Keys are checked per kind: "dot" is refused on an image and "color" on a group. A text
// with neither a tag nor a value and a text with both give the same message. The cases are
// numbered by position, so a new one in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadLayout,
    ::testing::Values(
        BadCase{"not JSON", "{", "not valid JSON"},
        BadCase{"no screen", R"({"objects": []})", "the file: no screen name"},
        BadCase{"unknown key", R"({"screen": "X", "objects": [], "colour": 1})", "the file: unknown key \"colour\""},
        BadCase{"no name", R"({"screen": "X", "objects": [{"kind": "image", "size": [1, 1]}]})", "objects[0]: no name"},
        BadCase{"bad kind", R"({"screen": "X", "objects": [{"name": "A", "kind": "slider", "size": [1, 1]}]})",
                "objects[0] (A) kind: \"slider\" is not group, image, text, button or particles"},
        BadCase{"a burst of negative dots",
                R"({"screen": "X", "objects": [{"name": "P", "kind": "particles", "count": -1}]})",
                "objects[0] (P) count: -1 is out of range"},
        BadCase{"a burst's key on an image",
                R"({"screen": "X", "objects": [{"name": "A", "kind": "image", "size": [1, 1], "dot": 4}]})",
                "objects[0] (A): unknown key \"dot\""},
        BadCase{"size not a pair", R"({"screen": "X", "objects": [{"name": "A", "kind": "image", "size": [1]}]})",
                "objects[0] (A) size: not a [width, height] pair"},
        BadCase{"negative size", R"({"screen": "X", "objects": [{"name": "A", "kind": "image", "size": [-5, 1]}]})",
                "objects[0] (A) size[0]: -5 is out of range"},
        BadCase{"unknown colour",
                R"({"screen": "X", "objects": [{"name": "A", "kind": "image", "size": [1, 1], "color": "teal"}]})",
                "objects[0] (A) color: \"teal\" is not a colour of the palette"},
        BadCase{"text without tag", R"({"screen": "X", "objects": [{"name": "A", "kind": "text", "size": [1, 1]}]})",
                "objects[0] (A): a text needs a tag or a value"},
        BadCase{
            "key of another kind",
            R"({"screen": "X", "objects": [{"name": "A", "kind": "text", "tag": "t", "size": [1, 1], "icon": "x"}]})",
            "objects[0] (A): unknown key \"icon\""},
        BadCase{"bad child",
                R"({"screen": "X", "objects": [{"name": "A", "kind": "image", "size": [1, 1],
                    "children": [{"name": "B", "kind": "image", "size": [1, 1]}, {"name": "C", "kind": "image"}]}]})",
                "objects[0] (A) children[1] (C): no size"},
        BadCase{"a colour on a group",
                R"({"screen": "X", "objects": [{"name": "G", "kind": "group", "size": [1, 1], "color": "gold"}]})",
                "objects[0] (G): unknown key \"color\""},
        BadCase{"active not a flag",
                R"({"screen": "X", "objects": [{"name": "A", "kind": "image", "size": [1, 1], "active": 0}]})",
                "objects[0] (A) active: not true or false"},
        BadCase{"a tag and a value", R"({"screen": "X", "objects": [{"name": "A", "kind": "text", "tag": "t",
                    "value": "", "size": [1, 1]}]})",
                "objects[0] (A): a text needs a tag or a value"},
        BadCase{"bad hex colour",
                R"({"screen": "X", "objects": [{"name": "A", "kind": "image", "size": [1, 1], "color": "#12345"}]})",
                "objects[0] (A) color: \"#12345\" is not #RRGGBB or #RRGGBBAA"},
        BadCase{"a label with a tag and a value",
                R"({"screen": "X", "objects": [{"name": "A", "kind": "button", "size": [1, 1], "tag": "t",
                    "value": "1"}]})",
                "objects[0] (A): a label has a tag or a value"},
        BadCase{"unknown key of a label",
                R"({"screen": "X", "objects": [{"name": "A", "kind": "button", "size": [1, 1],
                    "label": {"colour": 1}}]})",
                "objects[0] (A) label: unknown key \"colour\""},
        BadCase{
            "a label's place with large text on an image",
            R"({"screen": "X", "objects": [{"name": "A", "kind": "image", "size": [1, 1], "large": {"label": {}}}]})",
            "objects[0] (A) large: unknown key \"label\""},
        BadCase{
            "a spread on a button",
            R"({"screen": "X", "objects": [{"name": "A", "kind": "button", "size": [1, 1], "large": {"spread": 8}}]})",
            "objects[0] (A) large: unknown key \"spread\""},
        BadCase{"lines out of range with large text",
                R"({"screen": "X", "objects": [{"name": "A", "kind": "text", "size": [1, 1], "value": "",
                    "large": {"lines": 0}}]})",
                "objects[0] (A) large lines:"},
        BadCase{"a second layout of one screen", kGood, "the screen \"Box\" has another layout too"}));

// The game itself: a broken layout stops the start (exit 1) with the file and the place.
TEST(Layouts, ABadFileStopsTheStart) {
    TempDir d;
    const std::string assets = d.path + "/assets";
    // The whole asset tree is copied, so the game finds everything else it loads and the broken
    // screen is the one difference. The source tree itself is not touched.
    fs::copy(std::string(SOURCE_DIR) + "/assets", assets, fs::copy_options::recursive);
    // Opening the stream for writing empties an existing file, so this text replaces the copied
    // layout. Its fault is a size with one number, [120], where a pair is needed.
    std::ofstream(assets + "/screens/paused.json")
        << R"({"screen": "Paused", "objects": [{"name": "PausedIcon", "kind": "image", "size": [120]}]})";
    // The assignment before the program's name is shell syntax that sets the variable for this one
    // run only. The data directory lies in the temporary one, apart from any real data, and 2>&1
    // brings the error stream into r.out, where the message is looked for.
    CommandResult r = RunCommand("BLOCKPUZZLE_ASSETS=" + assets + " " + GAME_BINARY +
                                 " --headless --frames 5 --data-dir " + d.path + "/data 2>&1");
    EXPECT_EQ(r.code, 1) << r.out;
    // The path in the message is that of the copy, which also shows that the game read the
    // directory given in the variable.
    EXPECT_NE(r.out.find(assets + "/screens/paused.json: objects[0] (PausedIcon) size: not a [width, height] pair"),
              std::string::npos)
        << r.out;
}
