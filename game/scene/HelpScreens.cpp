// The help screens: their layouts are assets/screens/help-classic.json, help-time.json and
// help-blast.json; the code hands their objects to the help components and adds the
// listeners.
#include "game/scene/HelpScreens.hpp"

#include <string>

#include "engine/res.hpp"
#include "game/scene/Art.hpp"
#include "game/scene/Layouts.hpp"
#include "game/scene/PopupFrame.hpp"
#include "game/scene/SceneData.hpp"
#include "game/scene/ShellScreens.hpp"
#include "game/scene/Templates.hpp"
#include "game/shell/HelpClassic.hpp"
#include "game/shell/HelpPopup.hpp"

using eng::Object;

namespace {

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
    layout::Build(SceneData::Layout("Help-Classic").objects, s);
    for (const char* side : {"Top", "Bottom", "Left", "Right"}) {
        eng::Image& sh = layout::ImageIn(s, std::string("HelpShade-") + side);
        hc->shades.emplace_back(sh.gameObject());
        hc->fadeImages.emplace_back(&sh);
    }
    eng::Image& spot = layout::ImageIn(s, "HelpSpot");
    hc->spot = spot.gameObject();
    hc->fadeImages.emplace_back(&spot);
    eng::Image& cap = layout::ImageIn(s, "HelpCaption");
    hc->caption = cap.gameObject();
    hc->fadeImages.emplace_back(&cap);
    hc->fadeTexts.emplace_back(&layout::TextIn(s, "HelpCaptionLine1"));
    hc->fadeTexts.emplace_back(&layout::TextIn(s, "HelpCaptionLine2"));

    // The hand: the object is the fingertip; the picture hangs below it, with the ring of
    // the press around the tip.
    Object* hand = &layout::ObjectIn(s, "HelpHand");
    eng::Image& pic = layout::ImageIn(hand, "HelpHandImage");
    pic.gameObject()->setLocalPosition(eng::Vec2{0, 0} - kHandTip * pic.gameObject()->size());
    hc->handImage = hand;
    hc->fadeImages.emplace_back(&layout::ImageIn(hand, "HelpHandRing"));
    hc->fadeImages.emplace_back(&pic);
    return s;
}

// A help of a mode: its panel and objects from the layout, its close button.
Object* makeHelpPanel(Object* parent, const std::string& name, const char* close) {
    const layout::Screen& l = SceneData::Layout(name);
    Object* p = nullptr;
    Object* s = ui::popupFrame(parent, ui::popupFrameOf(l), p);
    auto* h = s->Add<HelpPopup>();
    layout::Build(l.objects, p);
    layout::ButtonIn(p, close).AddListener([h] { h->OnCloseButtonPressed(); });
    return s;
}

// "Help-TimeMode": a line with a clock on it clears, and its seconds go to the time bar.
Object* makeHelpTime(Object* parent) { return makeHelpPanel(parent, "Help-TimeMode", "BtnHelpTimeClose"); }

// "Help-Bomb-Mode": a bomb's counter goes down with the drops; at 0 the game ends.
Object* makeHelpBlast(Object* parent) { return makeHelpPanel(parent, "Help-Bomb-Mode", "BtnHelpBombClose"); }

}  // namespace

void RegisterHelpScreens() {
    eng::res::RegisterTemplate("Prefabs/UIScreens/Help-Classic", makeHelpClassic);
    eng::res::RegisterTemplate("Prefabs/UIScreens/Help-TimeMode", makeHelpTime);
    eng::res::RegisterTemplate("Prefabs/UIScreens/Help-Bomb-Mode", makeHelpBlast);
}
