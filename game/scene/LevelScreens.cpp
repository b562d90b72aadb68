// Level mode's parts of the play screen: the level popup ("Level L" / "Target : T"), the
// check-point ribbon and the level-complete popup are drawn from their layouts
// (assets/screens/level-up.json, level-check-point.json, level-complete.json), and this
// file gives them their behaviour; the veil over the board during the level intro and
// the score bar under the board with its spark are drawn from play-level.json, the veil
// sized to the board by the code and the bar's fill following the score. Layout units of the 1080x1920 canvas, origin
// at the centre, y up; the board's centre is at (0, 160). Depends on the layouts, the ui helpers, the level rules and
// the profile.
#include "game/scene/LevelScreens.hpp"
#include "engine/strings.hpp"
#include "game/persist/profile/AccessOptions.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/tween.hpp"
#include "game/core/GamePlay.hpp"
#include "game/core/LevelTable.hpp"
#include "game/persist/GamePlayUI.hpp"
#include "game/persist/profile/GlobalVariables.hpp"
#include "game/rules/LevelMode.hpp"
#include "game/scene/Layouts.hpp"
#include "game/scene/SceneData.hpp"
#include "game/scene/Templates.hpp"

using eng::Color;
using eng::Object;
using eng::Vec2;

namespace {

const Color kGold{1, 0.85f, 0.3f, 1};

// Grows in each time it is shown, after `delay` seconds.
struct PopIn : eng::Component {
    float delay = 0;
    float from = 0.6f;
    void OnEnable() override {
        eng::DOKill(gameObject());
        if (AccessOptions::ReducedMotion()) {
            object().setLocalScale(1.f);  // shown at its size at once
            return;
        }
        object().setLocalScale(from);
        eng::DOScale(gameObject(), 1.f, 0.3f)->SetDelay(delay).SetEase(eng::Ease::OutBack);
    }
};

// The level-complete popup's texts, set each time it is shown: the level just passed and
// the score that passed it.
// The score follows the game's while the popup is up: the points of the drop that passed
// the level may still be coming in, and the popup says what the score label says.
struct CompleteTexts : eng::Component {
    eng::Ref<eng::Text> level, score;
    void OnEnable() override {
        GlobalVariables* gv = GlobalVariables::_globalVariables;
        if (!gv) return;
        if (level) level->setTag("level.passed", {std::to_string(gv->_txtlevel - 1)});
        showScore();
        setWantsUpdate(true);
    }
    void OnDisable() override { setWantsUpdate(false); }
    void Update() override { showScore(); }
    void showScore() {
        GlobalVariables* gv = GlobalVariables::_globalVariables;
        if (!gv || !score) return;
        const std::string t = eng::strings::Score(gv->_Coin);
        if (score->text() != t) score->setText(t);
    }
};

// A gentle glow that breathes while shown.
void breathe(Object* o, float amount, float speed) {
    auto* a = o->Add<eng::Animator>();
    a->AddState("Pulse", [amount, speed](Object& x, float t) {
        x.setLocalScale(AccessOptions::ReducedMotion() ? 1.f : 1.f + amount * std::sin(t * speed));
    });
    a->Play("Pulse");
}

// A popup of the play screen drawn from its layout, whose one object is the popup's
// root.
Object* fromLayout(Object* screen, const std::string& name) {
    layout::Build(SceneData::Layout(name).objects, screen);
    Object* root = screen->Find(name);
    if (!root) {
        std::fprintf(stderr, "blockpuzzle: the layout of %s has no object %s\n", name.c_str(), name.c_str());
        std::abort();
    }
    return root;
}

Object* makeLevelPopup(Object* screen) {
    Object* root = fromLayout(screen, "LevelUp");
    breathe(root->Find("Glow"), 0.05f, 3.f);
    auto* lu = root->Add<Levelup>();
    lu->_txtlevelup = &layout::TextIn(root, "Panel/txtlevelup");
    lu->_txtlevelupTarget = &layout::TextIn(root, "Panel/txtlevelupTarget");
    root->Add<PopIn>();
    return root;
}

Object* makeCheckPointRibbon(Object* screen) {
    Object* root = fromLayout(screen, "LevelCheckPoint");
    root->Add<PopIn>()->delay = 0.15f;
    return root;
}

Object* makeCompletePopup(Object* screen) {
    Object* root = fromLayout(screen, "LevelComplete");
    Object* box = root->Find("Box");
    breathe(box->Find("Glow"), 0.06f, 4.f);
    auto* texts = root->Add<CompleteTexts>();
    texts->level = &layout::TextIn(box, "Panel/txtLevelPassed");
    texts->score = &layout::TextIn(box, "Panel/txtLevelScore");
    box->Add<PopIn>();
    return root;
}

// The bar (assets/screens/play-level.json): a dark track, a fill that grows from the left
// with the value, the spark at the fill's end and the target's star at the track's end.
// The fill and the spark follow the value over the bar's width.
Object* makeScoreBar(Object* screen) {
    Object* root = layout::Build(layout::NodeOf(SceneData::Layout("PlayLevel"), "SLDScoreClassic"), screen);
    const float width = root->size().x, height = root->size().y;
    auto* fillImg = &layout::ImageIn(root, "Fill");
    fillImg->fillMethod = eng::Image::Fill::Horizontal;
    const Color growing = fillImg->color();
    Object* fillObj = fillImg->gameObject();
    Object* shine = &layout::ObjectIn(fillObj, "Shine");
    const float shineHeight = shine->size().y;
    Object* handle = &layout::ObjectIn(root, "Handle");
    auto* fx = layout::ObjectIn(handle, "parSpark").Get<eng::ParticleEffect>();

    auto* slider = root->Add<eng::Slider>();
    slider->fill = fillImg;
    eng::Ref<Object> f(fillObj), s(shine), h(handle);
    slider->onValueChanged = [f, s, h, width, height, shineHeight, growing](float v) {
        if (!f) return;
        // The fill is a rounded bar: at least as wide as it is tall once it shows at all.
        float w = v <= 0 ? 0.f : std::max(height, width * v);
        f->setSize({w, height});
        f->setLocalPosition({-width / 2 + w / 2, 0});
        // Gold once the target is reached.
        if (auto* img = f->Get<eng::Image>()) img->setColor(v >= 1 ? kGold : growing);
        if (s) s->setSize({std::max(0.f, w - height * 0.6f), shineHeight});
        if (h) h->setLocalPosition({-width / 2 + w, 0});
    };
    slider->onValueChanged(0);
    auto* bar = root->Add<SLDScoreClassic>();
    bar->sldScoreBar = slider;
    bar->parSpark = fx;
    return root;
}

}  // namespace

LevelMode* AddLevelMode(Object* screen) {
    auto* lv = screen->Add<LevelMode>();
    lv->_levelMode = LevelTable::current()._levelMode;
    lv->_checkPoint = LevelTable::current()._checkPoint;
    return lv;
}

void BuildLevelParts(Object* screen, LevelMode& lv, GamePlay& gp, GamePlayUI& gui) {
    // The veil over the board for the length of the intro; touches go through it. Its
    // look is the layout's; it covers the cells of the board, whatever their number.
    const auto& bc = SceneData::current().board;
    const float side = static_cast<float>(bc.columns * (bc.cellSide + bc.blockSpace) + 20);
    const float tall = static_cast<float>(bc.rows * (bc.cellSide + bc.blockSpace) + 20);
    Object* veil = layout::Build(layout::NodeOf(SceneData::Layout("PlayLevel"), "NoMove"), screen);
    veil->setSize({side, tall});
    lv._nomove = veil;
    lv._levelUpgo = makeLevelPopup(screen);
    lv._levelCheckPoint = makeCheckPointRibbon(screen);
    Object* bar = makeScoreBar(screen);
    gp._sldClassic = bar;
    gp._checkSLDlassic = false;
    gui._sldLevelMode = bar;
    lv._levelComplate = makeCompletePopup(screen);
}

std::vector<std::string> ShownLevelPopups() {
    std::vector<std::string> out;
    LevelMode* lv = LevelMode::_lv;
    if (!lv) return out;
    // The intro's popup and ribbon take no touches and go by themselves; the
    // level-complete popup holds the screen until the next level.
    Object* o = lv->_levelComplate.get();
    if (o && !o->destroyed() && o->activeInHierarchy()) out.push_back(o->name());
    return out;
}
