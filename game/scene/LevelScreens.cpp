// Level mode's parts of the play screen, built in code: the veil over the board during
// the level intro, the level popup ("Level L" / "Target : T"), the check-point ribbon,
// the level-complete popup and the score bar under the board with its spark. Layout
// units of the 1080x1920 canvas, origin at the centre, y up; the board's centre is at
// (0, 160). Depends on the ui helpers of the templates, the level rules and the profile.
#include "game/scene/LevelScreens.hpp"
#include "engine/strings.hpp"
#include "game/persist/profile/AccessOptions.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/tween.hpp"
#include "game/core/GamePlay.hpp"
#include "game/core/LevelTable.hpp"
#include "game/persist/GamePlayUI.hpp"
#include "game/persist/profile/GlobalVariables.hpp"
#include "game/rules/LevelMode.hpp"
#include "game/scene/SceneData.hpp"
#include "game/scene/Templates.hpp"

using eng::Color;
using eng::Object;
using eng::Vec2;

namespace {

const Color kPanel{0.16f, 0.14f, 0.34f, 1};
const Color kGold{1, 0.85f, 0.3f, 1};
const Color kInk{0.1f, 0.05f, 0.2f, 0.8f};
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

Object* makeLevelPopup(Object* screen) {
    auto& sc = eng::Scene::current();
    Object* root = sc.Create("LevelUp", screen);
    root->SetActive(false);
    root->setLocalPosition({0, kBoardY + 60});
    root->setSize({780, 400});
    Object* glow = ui::image(root, "Glow", "UI/glow", {900, 520}, {0, 0}, {0.55f, 0.6f, 1, 0.55f});
    breathe(glow, 0.05f, 3.f);
    Object* card = ui::image(root, "Panel", "UI/panel", {760, 380}, {0, 0}, kPanel);
    card->Get<eng::Image>()->cornerRadius = 48;
    ui::image(card, "StarLeft", "UI/star", {64, 64}, {-320, 140}, kGold);
    ui::image(card, "StarRight", "UI/star", {64, 64}, {320, 140}, kGold);
    auto* lu = root->Add<Levelup>();
    lu->_txtlevelup = ui::text(card, "txtlevelup", "", 130, {720, 170}, {0, 50}, kGold);
    lu->_txtlevelup->outline = kInk;
    lu->_txtlevelupTarget = ui::text(card, "txtlevelupTarget", "", 60, {720, 90}, {0, -100}, {0.85f, 0.88f, 1, 1});
    root->Add<PopIn>();
    return root;
}

Object* makeCheckPointRibbon(Object* screen) {
    Object* root = eng::Scene::current().Create("LevelCheckPoint", screen);
    root->SetActive(false);
    root->setLocalPosition({0, kBoardY - 230});
    root->setSize({600, 120});
    Object* pill = ui::image(root, "Ribbon", "", {600, 116}, {0, 0}, kGold);
    pill->Get<eng::Image>()->cornerRadius = 58;
    ui::image(pill, "FlagLeft", "UI/star", {64, 64}, {-235, 0}, {1, 1, 1, 1});
    ui::image(pill, "FlagRight", "UI/star", {64, 64}, {235, 0}, {1, 1, 1, 1});
    auto* t =
        ui::text(pill, "txtCheckPoint", ui::tr("level.check_point"), 50, {400, 100}, {0, 0}, {0.25f, 0.12f, 0.05f, 1});
    t->outline = {1, 1, 1, 0.35f};
    root->Add<PopIn>()->delay = 0.15f;
    return root;
}

Object* makeCompletePopup(Object* screen) {
    auto& sc = eng::Scene::current();
    Object* root = sc.Create("LevelComplete", screen);
    root->SetActive(false);
    root->setSize({eng::kCanvasWidth, eng::kCanvasHeight});
    Object* shadeObj =
        ui::image(root, "Shade", "", {eng::kCanvasWidth, eng::kCanvasHeight}, {0, 0}, {0.02f, 0.02f, 0.08f, 0.6f});
    shadeObj->Get<eng::Image>()->raycastTarget = true;  // nothing below reacts while it is up
    Object* box = sc.Create("Box", root);
    box->setLocalPosition({0, kBoardY});
    box->setSize({860, 760});
    Object* glow = ui::image(box, "Glow", "UI/glow", {1000, 900}, {0, 40}, {1, 0.8f, 0.3f, 0.6f});
    breathe(glow, 0.06f, 4.f);
    Object* card = ui::image(box, "Panel", "UI/panel", {860, 760}, {0, 0}, kPanel);
    card->Get<eng::Image>()->cornerRadius = 48;
    ui::image(card, "Star1", "UI/star", {130, 130}, {-190, 250}, kGold);
    ui::image(card, "Star2", "UI/star", {180, 180}, {0, 280}, kGold);
    ui::image(card, "Star3", "UI/star", {130, 130}, {190, 250}, kGold);
    ui::text(card, "Title", ui::tr("level.complete"), 80, {820, 120}, {0, 110}, kGold)->outline = kInk;
    auto* texts = root->Add<CompleteTexts>();
    texts->level = ui::text(card, "txtLevelPassed", "", 60, {800, 90}, {0, -10}, {0.85f, 0.88f, 1, 1});
    ui::text(card, "ScoreCaption", ui::tr("level.score"), 44, {600, 60}, {0, -110}, {0.75f, 0.78f, 0.95f, 1});
    texts->score = ui::text(card, "txtLevelScore", "", 110, {800, 140}, {0, -200});
    ui::text(card, "txtNextLevel", ui::tr("level.next"), 44, {700, 60}, {0, -310}, {0.7f, 0.75f, 0.95f, 1});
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
    Object* track =
        ui::image(root, "Track", "", {kBarWidth + 12, kBarHeight + 12}, {0, 0}, {0.06f, 0.05f, 0.16f, 0.9f});
    track->Get<eng::Image>()->cornerRadius = (kBarHeight + 12) / 2;
    Object* fillObj = ui::image(root, "Fill", "", {kBarHeight, kBarHeight}, {-kBarWidth / 2 + kBarHeight / 2, 0},
                                {0.45f, 0.9f, 0.5f, 1});
    auto* fillImg = fillObj->Get<eng::Image>();
    fillImg->cornerRadius = kBarHeight / 2;
    fillImg->fillMethod = eng::Image::Fill::Horizontal;
    Object* shine =
        ui::image(fillObj, "Shine", "", {kBarHeight, kBarHeight * 0.35f}, {0, kBarHeight * 0.2f}, {1, 1, 1, 0.28f});
    shine->Get<eng::Image>()->cornerRadius = kBarHeight * 0.17f;
    Object* handle = sc.Create("Handle", root);
    handle->setLocalPosition({-kBarWidth / 2, 0});
    Object* spark = sc.Create("parSpark", handle);
    auto* fx = spark->Add<eng::ParticleEffect>();
    fx->color = {1, 0.95f, 0.6f, 1};
    fx->count = 10;
    fx->size = 12;
    fx->speed = 220;
    fx->lifetime = 0.45f;
    ui::image(root, "TargetStar", "UI/star", {78, 78}, {kBarWidth / 2 + 20, 0}, kGold);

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
    Object* veil = ui::image(screen, "NoMove", "", {side, tall}, {0, kBoardY}, {0.04f, 0.03f, 0.12f, 0.4f});
    veil->Get<eng::Image>()->cornerRadius = 44;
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
