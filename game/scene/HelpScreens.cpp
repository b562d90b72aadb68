// The help screens. Their texts are the table at the top.
#include "game/scene/HelpScreens.hpp"

#include <string>

#include "engine/res.hpp"
#include "game/scene/Art.hpp"
#include "game/scene/Palette.hpp"
#include "game/scene/ShellScreens.hpp"
#include "game/scene/Templates.hpp"
#include "game/shell/HelpClassic.hpp"
#include "game/shell/HelpPopup.hpp"

using eng::Color;
using eng::Object;
using eng::Vec2;

namespace {

// Every text the help screens show, as tags of the language files; a panel line may
// have a number for its placeholder (the Blast help's is a bomb's last count).
struct HelpLine {
    const char* tag;
    const char* number = nullptr;
};
struct HelpText {
    const char* classic[2];
    const char* timeTitle;
    HelpLine time[4];
    const char* blastTitle;
    HelpLine blast[4];
    const char* close;
};
constexpr HelpText kText = {
    {"help.hand.line1", "help.hand.line2"},
    "help.time.title",
    {{"help.time.line1"}, {"help.time.line2"}, {"help.time.line3"}, {"help.time.line4"}},
    "help.blast.title",
    {{"help.blast.line1"}, {"help.blast.line2"}, {"help.blast.line3", "0"}, {"help.blast.line4"}},
    "help.close",
};

constexpr Color kHelpShade{0.02f, 0.02f, 0.08f, 0.62f};
constexpr Color kCaptionPlate{0.09f, 0.1f, 0.3f, 0.92f};
constexpr Color kWarn{1, 0.35f, 0.3f, 1};

Object* root(Object* parent, const std::string& name) {
    Object* o = eng::Scene::current().Create(name, parent);
    o->SetActive(false);
    o->setSize({eng::kCanvasWidth, eng::kCanvasHeight});
    return o;
}

// "Help-Classic": the dark layer around the first tray container, a ring around it, the
// caption above it and the hand, all faded in by HelpClassic.
Object* makeHelpClassic(Object* parent) {
    Object* s = root(parent, "Help-Classic");
    s->Add<HelpPopup>();
    auto* hc = s->Add<HelpClassic>();
    for (const char* side : {"Top", "Bottom", "Left", "Right"}) {
        Object* sh = ui::image(s, std::string("HelpShade-") + side, "", {0, 0}, {0, 0}, kHelpShade);
        sh->Get<eng::Image>()->raycastTarget = true;  // touches outside the shape stop here
        hc->shades.emplace_back(sh);
        hc->fadeImages.emplace_back(sh->Get<eng::Image>());
    }
    Object* spot = ui::image(s, "HelpSpot", "UI/ring", {360, 360}, {0, 0}, Palette::kGold);
    hc->spot = spot;
    hc->fadeImages.emplace_back(spot->Get<eng::Image>());

    Object* cap = ui::image(s, "HelpCaption", "", {940, 150}, {0, 0}, kCaptionPlate);
    cap->Get<eng::Image>()->cornerRadius = 40;
    hc->caption = cap;
    hc->fadeImages.emplace_back(cap->Get<eng::Image>());
    hc->fadeTexts.emplace_back(
        ui::text(cap, "HelpCaptionLine1", ui::tr(kText.classic[0]), 50, {900, 66}, {0, 32}, Palette::kGold));
    hc->fadeTexts.emplace_back(
        ui::text(cap, "HelpCaptionLine2", ui::tr(kText.classic[1]), 40, {900, 56}, {0, -34}, Palette::kBodyText));

    // The hand: the object is the fingertip; the picture hangs below it, with the ring of
    // the press around the tip.
    Object* hand = eng::Scene::current().Create("HelpHand", s);
    Object* ring = ui::image(hand, "HelpHandRing", "UI/ring", {120, 120}, {0, 0}, {1, 1, 1, 0.8f});
    const Vec2 size{166, 218};
    Object* pic = ui::image(hand, "HelpHandImage", "UI/hand", size, Vec2{0, 0} - kHandTip * size);
    hc->handImage = hand;
    hc->fadeImages.emplace_back(ring->Get<eng::Image>());
    hc->fadeImages.emplace_back(pic->Get<eng::Image>());
    return s;
}

// A small cell of the illustrations, with an optional overlay and label.
Object* miniCell(Object* parent, const std::string& name, const std::string& sprite, Vec2 pos, float side = 96) {
    return ui::image(parent, name, sprite, {side, side}, pos);
}

constexpr int kHelpLineSize = 36;  // the help screens' lines, in every language

Object* helpLines(Object* panel, const HelpLine (&lines)[4], float top) {
    float y = top;
    Object* last = nullptr;
    for (const HelpLine& l : lines) {
        const ui::Tr text = l.number ? ui::tr(l.tag, {l.number}) : ui::tr(l.tag);
        // One size for every line of every help (each line shrank on its own to fit, so
        // the lines of a help came in different sizes).
        last = ui::text(panel, "HelpLine", text, kHelpLineSize, {860, 60}, {0, y}, Palette::kBodyText)->gameObject();
        y -= 70;
    }
    return last;
}

// "Help-TimeMode": a line with a clock on it clears, and its seconds go to the time bar.
Object* makeHelpTime(Object* parent) {
    Object* s = root(parent, "Help-TimeMode");
    Object* p = PopupScreenPanel(s, {920, 1060}, {0, 40}, ui::tr(kText.timeTitle));
    auto* h = s->Add<HelpPopup>();
    Object* art = eng::Scene::current().Create("HelpTimeArt", p);
    art->setLocalPosition({0, 290});
    for (int i = 0; i < 5; ++i) {
        const float x = -340 + i * 100.f;
        miniCell(art, "HelpTimeCell" + std::to_string(i), "Sprites/" + std::to_string(i == 2 ? 5 : 2 + i % 3), {x, 0});
        if (i == 2) {
            miniCell(art, "HelpTimeClock", "Sprites/Layer 113", {x, 0});
            ui::text(art, "HelpTimeClockSeconds", "9", 40, {96, 50}, {x + 24, -26}, eng::kWhite);
        }
    }
    ui::image(art, "HelpTimeArrow", "UI/arrow", {110, 110}, {200, 0});
    ui::text(art, "HelpTimePlus", "+9", 72, {180, 90}, {340, 0}, Palette::kGold);
    // The time bar, most of a minute left.
    Object* bar = eng::Scene::current().Create("HelpTimeBar", p);
    bar->setLocalPosition({40, 150});
    ui::image(bar, "HelpTimeBarIcon", "Sprites/Layer 113", {76, 76}, {-350, 0});
    Object* track = ui::image(bar, "HelpTimeBarBack", "UI/white", {600, 30}, {30, 0}, {0.08f, 0.08f, 0.2f, 0.9f});
    track->Get<eng::Image>()->cornerRadius = 15;
    Object* fill = ui::image(bar, "HelpTimeBarFill", "UI/white", {592, 22}, {30, 0}, {0.35f, 0.85f, 1, 1});
    fill->Get<eng::Image>()->fillMethod = eng::Image::Fill::Horizontal;
    fill->Get<eng::Image>()->setFillAmount(0.7f);
    helpLines(p, kText.time, 20);
    ui::button(p, "BtnHelpTimeClose", ui::tr(kText.close), {480, 140}, {0, -390}, Palette::kBlue)->AddListener([h] {
        h->OnCloseButtonPressed();
    });
    return s;
}

// "Help-Bomb-Mode": a bomb's counter goes down with the drops; at 0 the game ends.
Object* makeHelpBlast(Object* parent) {
    Object* s = root(parent, "Help-Bomb-Mode");
    Object* p = PopupScreenPanel(s, {920, 1060}, {0, 40}, ui::tr(kText.blastTitle));
    auto* h = s->Add<HelpPopup>();
    Object* art = eng::Scene::current().Create("HelpBombArt", p);
    art->setLocalPosition({0, 270});
    struct Step {
        const char* counter;
        float x;
        Color colour;
    };
    const Step steps[] = {{"9", -300, eng::kWhite}, {"5", 0, eng::kWhite}, {"1", 300, kWarn}};
    for (int i = 0; i < 3; ++i) {
        const Step& st = steps[i];
        miniCell(art, "HelpBomb" + std::to_string(i), "Sprites/Bomb", {st.x, 0}, 150);
        ui::text(art, "HelpBombCounter" + std::to_string(i), st.counter, 64, {150, 90}, {st.x, -6}, st.colour);
        if (i < 2) ui::image(art, "HelpBombArrow" + std::to_string(i), "UI/arrow", {96, 96}, {st.x + 150, 0});
    }
    helpLines(p, kText.blast, 60);
    ui::button(p, "BtnHelpBombClose", ui::tr(kText.close), {480, 140}, {0, -390}, Palette::kOrange)->AddListener([h] {
        h->OnCloseButtonPressed();
    });
    return s;
}

}  // namespace

void RegisterHelpScreens() {
    eng::res::RegisterTemplate("Prefabs/UIScreens/Help-Classic", makeHelpClassic);
    eng::res::RegisterTemplate("Prefabs/UIScreens/Help-TimeMode", makeHelpTime);
    eng::res::RegisterTemplate("Prefabs/UIScreens/Help-Bomb-Mode", makeHelpBlast);
}
