// Level mode's parts of the play screen: the level popup ("Level L" / "Target : T"), the
// check-point ribbon and the level-complete popup are drawn from their layouts
// (assets/screens/level-up.json, level-check-point.json, level-complete.json), and this
// file gives them their behaviour; built in code: the veil over the board during the
// level intro (the board's size) and the score bar under the board with its spark (its
// fill follows the score). Layout units of the 1080x1920 canvas, origin at the centre, y
// up; the board's centre is at (0, 160). Depends on the layouts, the ui helpers, the
// level rules and the profile.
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
constexpr float kBoardY = 160;
constexpr float kBarWidth = 760, kBarHeight = 34, kBarY = -335;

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

// The bar: a dark track, a fill that grows from the left with the value, the spark at
// the fill's end and the target's star at the track's end.
Object* makeScoreBar(Object* screen) {
    auto& sc = eng::Scene::current();
    Object* root = sc.Create("SLDScoreClassic", screen);
    root->SetActive(false);  // the play controller shows it in Level mode
    root->setLocalPosition({0, kBarY});
    root->setSize({kBarWidth, kBarHeight});
    ui::image(root, {.name = "Track",
                     .size = {kBarWidth + 12, kBarHeight + 12},
                     .color = {0.06f, 0.05f, 0.16f, 0.9f},
                     .radius = (kBarHeight + 12) / 2});
    Object* fillObj = ui::image(root, {.name = "Fill",
                                       .size = {kBarHeight, kBarHeight},
                                       .pos = {-kBarWidth / 2 + kBarHeight / 2, 0},
                                       .color = {0.45f, 0.9f, 0.5f, 1},
                                       .radius = kBarHeight / 2});
    auto* fillImg = fillObj->Get<eng::Image>();
    fillImg->fillMethod = eng::Image::Fill::Horizontal;
    Object* shine = ui::image(fillObj, {.name = "Shine",
                                        .size = {kBarHeight, kBarHeight * 0.35f},
                                        .pos = {0, kBarHeight * 0.2f},
                                        .color = {1, 1, 1, 0.28f},
                                        .radius = kBarHeight * 0.17f});
    Object* handle = sc.Create("Handle", root);
    handle->setLocalPosition({-kBarWidth / 2, 0});
    Object* spark = sc.Create("parSpark", handle);
    auto* fx = spark->Add<eng::ParticleEffect>();
    fx->color = {1, 0.95f, 0.6f, 1};
    fx->count = 10;
    fx->size = 12;
    fx->speed = 220;
    fx->lifetime = 0.45f;
    ui::image(
        root,
        {.name = "TargetStar", .sprite = "UI/star", .size = {78, 78}, .pos = {kBarWidth / 2 + 20, 0}, .color = kGold});

    auto* slider = root->Add<eng::Slider>();
    slider->fill = fillImg;
    eng::Ref<Object> f(fillObj), s(shine), h(handle);
    slider->onValueChanged = [f, s, h](float v) {
        if (!f) return;
        // The fill is a rounded bar: at least as wide as it is tall once it shows at all.
        float w = v <= 0 ? 0.f : std::max(kBarHeight, kBarWidth * v);
        f->setSize({w, kBarHeight});
        f->setLocalPosition({-kBarWidth / 2 + w / 2, 0});
        // Gold once the target is reached.
        if (auto* img = f->Get<eng::Image>()) img->setColor(v >= 1 ? kGold : Color{0.45f, 0.9f, 0.5f, 1});
        if (s) s->setSize({std::max(0.f, w - kBarHeight * 0.6f), kBarHeight * 0.35f});
        if (h) h->setLocalPosition({-kBarWidth / 2 + w, 0});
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
    // The veil over the board for the length of the intro; touches go through it.
    // It covers the cells of the board.
    const auto& bc = SceneData::current().board;
    const float side = static_cast<float>(bc.columns * (bc.cellSide + bc.blockSpace) + 20);
    const float tall = static_cast<float>(bc.rows * (bc.cellSide + bc.blockSpace) + 20);
    Object* veil = ui::image(screen, {.name = "NoMove",
                                      .size = {side, tall},
                                      .pos = {0, kBoardY},
                                      .color = {0.04f, 0.03f, 0.12f, 0.4f},
                                      .radius = 44});
    veil->SetActive(false);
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
