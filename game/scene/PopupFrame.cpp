// The popups' frame: root, dark layer, panel, title and how the popup is shown.
#include "game/scene/PopupFrame.hpp"

#include "game/scene/Palette.hpp"
#include "game/shell/stack/PopupAnimation.hpp"

using eng::Object;
using eng::Vec2;

namespace {
const Vec2 kCanvas{eng::kCanvasWidth, eng::kCanvasHeight};

// The dark layer of a long-lived popup fades in each time the popup is shown.
struct FadeOnShow : eng::Component {
    eng::Ref<eng::Animator> fade;
    void OnEnable() override { popupfx::Play(fade, "FadeIn", true); }
};
}  // namespace

namespace ui {

// Leaves titleStyle and shown at their defaults, so the frame is ByStack unless the caller changes
// the returned struct before passing it to popupFrame.
PopupFrameDef popupFrameOf(const layout::Screen& l) {
    return {.name = l.name, .size = l.panel.size, .pos = l.panel.pos, .title = tr(l.panel.title)};
}

Object* popupFrame(Object* parent, const PopupFrameDef& d, Object*& panel) {
    using Shown = PopupFrameDef::Shown;
    Object* root = eng::Scene::current().Create(d.name, parent);
    // Hidden before any component goes on, so FadeOnShow already holds its animator when the popup
    // is first shown.
    root->SetActive(false);
    root->setSize(kCanvas);
    // Touches stop at the dark layer.
    Object* shade = image(root, {.name = d.name + "-Shade", .size = kCanvas, .color = Palette::kShade, .touch = true});
    // Stays null for ByCode; the two modes that read it below both get an animator.
    eng::Animator* fade = d.shown == Shown::ByCode ? nullptr : popupfx::AddFadeAnimator(shade, Palette::kShade.a);
    if (d.shown == Shown::EachTimeShown) root->Add<FadeOnShow>()->fade = fade;
    // Overwrites whatever the caller's pointer held. White leaves the sprite's own colours as they
    // are; without the sprite the tint gives the panel its colour.
    panel = image(root, {.name = d.name + "-Panel",
                         .sprite = "UI/panel",
                         .size = d.size,
                         .pos = d.pos,
                         .color = sprite("UI/panel") ? eng::kWhite : Palette::kPanel,
                         .touch = true,
                         .radius = 48});
    popupfx::AddPanelAnimator(panel);
    if (d.shown == Shown::ByStack) {
        // Configure takes no arguments, so the layer, its animator and the panel are set before
        // it.
        auto* pa = root->Add<PopupAnimation>();
        pa->BlackLayImage = shade->Get<eng::Image>();
        pa->BlackLayFadeAnimator = fade;
        pa->WindowContent = panel;
        pa->Configure();
    }
    const PopupTitleDef& t = d.titleStyle;
    // An empty tag makes no title unless always is set. With the default 800 by 800 panel the text
    // is 720 wide, centred 300 above the panel's centre.
    if (!d.title.tag.empty() || t.always)
        text(panel, {.name = t.name,
                     .tag = d.title,
                     .fontSize = t.fontSize,
                     .size = {d.size.x - 80, t.height},
                     .pos = {0, d.size.y / 2 - t.below},
                     .color = Palette::kGold,
                     .outline = t.outline});
    return root;
}

}  // namespace ui
