// The skills bar and the skill popups, built in code.
#include "game/scene/SkillScreens.hpp"

#include <cmath>
#include <memory>
#include <string>

#include "engine/res.hpp"
#include "engine/tween.hpp"
#include "game/core/GamePlay.hpp"
#include "game/core/mode/GameMode.hpp"
#include "game/persist/GamePlayUI.hpp"
#include "game/progress/SkillPopups.hpp"
#include "game/progress/Slskill.hpp"
#include "game/rules/CellItems.hpp"
#include "game/scene/Palette.hpp"
#include "game/scene/Widgets.hpp"
#include "game/shell/stack/PopupAnimation.hpp"
#include "game/shell/UIMain.hpp"

using eng::Color;
using eng::Object;
using eng::Vec2;

namespace {

// The texts of the skills bar's popups, as tags of the language files (the popups' own
// skill texts are in game/progress/SkillPopups.cpp).
struct SkillScreenTexts {
    const char* shopTitle = "skillshop.title";
    const char* skillNames[4] = {"skillshop.name.exchange", "skillshop.name.time", "skillshop.name.rota",
                                 "skillshop.name.bomb"};
    const char* watchVideo = "skillshop.watch";
    const char* close = "skillshop.close";
    const char* notEnoughStars = "skillshop.not_enough_stars";
    const char* firstUseTitle = "skill.first_use.title";
    const char* lockedTitle = "skill.locked.title";
    const char* lockedDefault = "skill.locked.default";
    const char* receivedTitle = "skill.received.title";
    const char* ok = "skill.ok";
    const char* usedUpTitle = "skill.used_up.title";
    const char* usedUpText = "skill.used_up.text";
};
const SkillScreenTexts kTexts;

const char* const kIcons[4] = {"Skills/exchange", "Skills/time", "Skills/rota", "Sprites/Bomb"};
const Color kFaces[4] = {{0.55f, 0.78f, 1, 1}, {0.6f, 0.95f, 0.7f, 1}, {1, 0.82f, 0.5f, 1}, {1, 0.6f, 0.6f, 1}};
constexpr float kBarButtonX[3] = {-250, 0, 250};
const Vec2 kButton{200, 112};
const Vec2 kCanvas{eng::kCanvasWidth, eng::kCanvasHeight};

// The play screen's skill popups, for the dump and the trace.
std::vector<eng::Ref<Object>> g_playPopups;

// A quick pop of the icon ("Pressed") and its rest ("Idle").
eng::Animator* pressAnimator(Object* o) {
    auto* a = o->Add<eng::Animator>();
    a->AddState(
        "Idle", [](Object& x, float) { x.setLocalScale(1.f); }, 0, false);
    a->AddState(
        "Pressed",
        [](Object& x, float t) {
            const float k = std::min(1.f, t / 0.25f);
            x.setLocalScale(1.f + 0.3f * std::sin(k * 3.14159265f));
        },
        0.25f, false);
    a->Play("Idle");
    return a;
}

// The bomb button: a glow breathes round it while the bomb waits for its cell, its badge
// shows a target instead of the count (which would read "+", as if the charge were
// lost), and a warm wash breathes over the board, where the cell is to be tapped.
// The bomb's badge while it waits for its cell: a target.
const char* const kArmedBadge = "\u25CE";

eng::Animator* bombAnimator(Object* button, Object* glow, eng::Text* badge, Object* wash, Slskill* bar) {
    auto* a = button->Add<eng::Animator>();
    eng::Ref<Object> g(glow), w(wash);
    eng::Ref<eng::Text> label(badge);
    eng::Ref<Slskill> owner(bar);
    auto armed = std::make_shared<bool>(false);
    a->AddState("Default", [g, w, label, owner, armed](Object&, float) {
        if (g) g->SetActive(false);
        if (w) w->SetActive(false);
        if (*armed && owner) owner->SetLabel(plusSkill::bomb);
        *armed = false;
    });
    a->AddState("BorderAnimaton", [g, w, label, armed](Object&, float t) {
        *armed = true;
        if (g) {
            g->SetActive(true);
            g->setLocalScale(1.f + 0.08f * std::sin(t * 7.f));
        }
        if (w) {
            w->SetActive(true);
            if (auto* img = w->Get<eng::Image>()) {
                eng::Color c = img->color();
                c.a = 0.10f + 0.08f * (0.5f + 0.5f * std::sin(t * 5.f));
                img->setColor(c);
            }
        }
        if (label && label->text() != kArmedBadge) label->setText(kArmedBadge);
    });
    a->Play("Default");
    return a;
}

Object* popupRootOn(Object* parent, const std::string& name, Vec2 size, const ui::Tr& title, Object*& panelOut) {
    auto& sc = eng::Scene::current();
    Object* root = sc.Create(name, parent);
    root->setSize(kCanvas);
    root->SetActive(false);
    Object* shade = ui::image(root, name + "-Shade", "", kCanvas, {0, 0}, Palette::kShade);
    shade->Get<eng::Image>()->raycastTarget = true;  // nothing below reacts while it is up
    Object* p = ui::image(root, name + "-Panel", "UI/panel", size, {0, 60}, eng::kWhite);
    p->Get<eng::Image>()->cornerRadius = 48;
    p->Get<eng::Image>()->raycastTarget = true;
    popupfx::AddPanelAnimator(p);
    ui::text(p, name + "-Title", title, 80, {size.x - 80, 110}, {0, size.y / 2 - 90}, Palette::kGold)->outline =
        Palette::kTitleOutline;
    panelOut = p;
    return root;
}

template <class C, class F>
void bind(eng::Button* b, C* target, F fn) {
    eng::Ref<C> self(target);
    b->AddListener([self, fn] {
        if (self) (self.get()->*fn)();
    });
}

void fillArtwork(SkillArtwork& a) {
    a._imgexchange = ui::sprite(kIcons[0]);
    a._imgTime = ui::sprite(kIcons[1]);
    a._imgerota = ui::sprite(kIcons[2]);
    a._imgbomb = ui::sprite(kIcons[3]);
    a._imgIconExchange = a._imgexchange;
    a._imgIcontime = a._imgTime;
    a._imgIconRota = a._imgerota;
    a._imgIconBomb = a._imgbomb;
}

Object* makeShop(Object* screen, Slskill& bar) {
    Object* p = nullptr;
    Object* root = popupRootOn(screen, "PopupSkillShop", {860, 1100}, ui::tr(kTexts.shopTitle), p);
    auto* shop = root->Add<PanelIcreasting>();
    fillArtwork(*shop);
    shop->_anim = p->Get<eng::Animator>();
    static const char* const kBuyNames[4] = {"BtnBuyExchange", "BtnBuyTime", "BtnBuyRota", "BtnBuyBomb"};
    static const char* const kGroupNames[4] = {"ShopExchange", "ShopTime", "ShopRota", "ShopBomb"};
    void (PanelIcreasting::*buys[4])() = {&PanelIcreasting::BuySkillStarEX, &PanelIcreasting::BuySkillStarTime,
                                          &PanelIcreasting::BuySkillStarRota, &PanelIcreasting::BuySkillStarBomb};
    eng::Ref<eng::Image>* faces[4] = {&shop->StarPoupIceEx, &shop->StarPoupIceTime, &shop->StarPoupIceRota,
                                      &shop->StarPoupIceBomb};
    const plusSkill kinds[4] = {plusSkill::exchange, plusSkill::time, plusSkill::rota, plusSkill::bomb};
    for (int i = 0; i < 4; ++i) {
        Object* g = eng::Scene::current().Create(kGroupNames[i], p);
        g->setSize({800, 600});
        ui::image(g, std::string(kGroupNames[i]) + "Glow", "UI/glow", {360, 360}, {0, 250}, {1, 1, 1, 0.25f});
        ui::image(g, std::string(kGroupNames[i]) + "Icon", kIcons[i], {220, 220}, {0, 250});
        const ui::Tr name =
            kinds[i] == plusSkill::time
                ? ui::tr(kTexts.skillNames[i], {std::to_string(static_cast<int>(Slskill::kTimeSkillSeconds))})
                : ui::tr(kTexts.skillNames[i]);
        ui::text(g, std::string(kGroupNames[i]) + "Name", name, 56, {780, 80}, {0, 100}, Palette::kBodyText);
        eng::Button* buy = ui::button(g, kBuyNames[i], "", {420, 130}, {0, -30}, eng::kWhite);
        *faces[i] = buy->gameObject()->Get<eng::Image>();
        ui::image(buy->gameObject(), "Star", "UI/star", {76, 76}, {-70, 4});
        ui::text(buy->gameObject(), "Price", std::to_string(skills::Price(kinds[i])), 64, {160, 100}, {40, 0},
                 Palette::kGold)
            ->outline = Palette::kTitleOutline;
        bind(buy, shop, buys[i]);
        shop->IconSkillPopupIce[static_cast<size_t>(i)] = g;
    }
    Object* buyAt = eng::Scene::current().Create("ShopBuyAt", p);
    buyAt->setLocalPosition({0, -30});
    shop->_btBuystar = buyAt;
    Object* notStar = ui::image(p, "NotEnoughStars", "UI/white", {560, 80}, {0, -130}, {0.75f, 0.15f, 0.2f, 0.92f});
    notStar->Get<eng::Image>()->cornerRadius = 40;
    notStar->Get<eng::Image>()->raycastTarget = true;
    ui::text(notStar, "NotEnoughStarsText", ui::tr(kTexts.notEnoughStars), 42, {540, 70}, {0, 0});
    bind(notStar->Add<eng::Button>(), shop, &PanelIcreasting::CloseAlert);
    notStar->SetActive(false);
    shop->_notStar = notStar;
    bind(ui::button(p, "BtnShopVideo", ui::tr(kTexts.watchVideo), {560, 140}, {0, -270}, Palette::kGreen), shop,
         &PanelIcreasting::ShowRewardedVideoAd);
    bind(ui::button(p, "BtnSkillShopClose", ui::tr(kTexts.close), {420, 110}, {0, -430}, Palette::kGrey), shop,
         &PanelIcreasting::ClosePoup);
    bar._poupIcrea = root;
    return root;
}

// The first-use and locked popups: the skill's picture, its icon and the text (tags; an
// empty text tag leaves the label empty until the popup shows a skill's text).
template <class P>
Object* makeExplainer(Object* screen, const std::string& name, const char* title, const char* text,
                      const std::string& closeName, P*& out) {
    Object* p = nullptr;
    Object* root = popupRootOn(screen, name, {980, 860}, ui::tr(title), p);
    auto* c = root->Add<P>();
    fillArtwork(*c);
    c->_anim = p->Get<eng::Animator>();
    ui::image(p, name + "Glow", "UI/glow", {360, 360}, {0, 150}, {1, 1, 1, 0.25f});
    c->_headimg = ui::image(p, name + "Picture", kIcons[0], {230, 230}, {0, 150})->Get<eng::Image>();
    c->_downimg = ui::image(p, name + "Icon", kIcons[0], {80, 80}, {-390, 340})->Get<eng::Image>();
    c->_txtTUTSkill = ui::text(p, name + "Text", ui::tr(text), 36, {920, 80}, {0, -40}, Palette::kBodyText);
    bind(ui::button(p, closeName, ui::tr(kTexts.ok), {400, 130}, {0, -270}, Palette::kGreen), c, &P::ClosePoup);
    out = c;
    return root;
}

Object* makeReceived(Object* screen) {
    Object* p = nullptr;
    Object* root = popupRootOn(screen, "PopupSkillReceived", {820, 820}, ui::tr(kTexts.receivedTitle), p);
    auto* n = root->Add<NhanSkill>();
    n->_anim = p->Get<eng::Animator>();
    ui::image(p, "ReceivedGlow", "UI/glow", {380, 380}, {0, 120}, {1, 0.9f, 0.5f, 0.4f});
    n->_imgSkillNheader = ui::image(p, "ReceivedPicture", kIcons[0], {240, 240}, {0, 120})->Get<eng::Image>();
    n->_imgSkillN = ui::image(p, "ReceivedIcon", kIcons[0], {90, 90}, {-50, -70})->Get<eng::Image>();
    n->_txtTmpIconEx = ui::text(p, "ReceivedCount", "1", 64, {120, 90}, {50, -70}, Palette::kGold);
    n->_bomd = ui::sprite("Sprites/Bomb");
    n->_nhanBomb = n->_bomd;
    n->_exchange = ui::sprite(kIcons[0]);
    n->_nhanExchange = n->_exchange;
    bind(ui::button(p, "BtnReceivedClose", ui::tr(kTexts.ok), {400, 130}, {0, -270}, Palette::kGreen), n,
         &NhanSkill::ClosePopupNskill);
    return root;
}

// Spawns a purchase effect: the skill's icon on a glow.
Object* makeSkillFly(Object* parent, int i) {
    Object* o = ui::image(parent, "SkillFly", "UI/glow", {150, 150}, {0, 0}, {1, 0.9f, 0.5f, 0.7f});
    ui::image(o, "Icon", kIcons[i], {100, 100}, {0, 0});
    return o;
}

}  // namespace

Slskill* BuildSkillsBar(Object* screen, Object* bottom, GamePlay& gp, GamePlayUI& gui, Object* starCounter,
                        eng::Text* starLabel) {
    auto& sc = eng::Scene::current();
    const GameMode mode = GameController::gameMode;
    Object* barObj = sc.Create("SkillsBar", bottom);
    barObj->setSize({1080, 130});
    auto* bar = barObj->Add<Slskill>();

    static const char* const kButtons[4] = {"BtnSkillExchange", "BtnSkillTime", "BtnSkillRota", "BtnSkillBomb"};
    static const char* const kLabels[4] = {"txtRaplace", "txtTime", "txtRota", "txtBomb"};
    void (Slskill::*clicks[4])() = {&Slskill::ClickRaplace, &Slskill::ClickTime, &Slskill::ClickRota,
                                    &Slskill::ClickBomb};
    eng::Ref<eng::Text>* labels[4] = {&bar->_txtRaplace, &bar->_txtTime, &bar->_txtRota, &bar->_txtBomb};
    eng::Ref<eng::Animator>* icons[4] = {&bar->_iconSLskillex, &bar->_iconSLskilltime, &bar->_iconSLskillrota,
                                         &bar->_iconSLskillbomb};
    Object* buttons[4] = {};
    for (int i = 0; i < 4; ++i) {
        const float x = kBarButtonX[i == 0 ? 0 : i - 1];
        Object* b = ui::image(barObj, kButtons[i], "Skills/face", kButton, {x, 0}, kFaces[i]);
        b->Get<eng::Image>()->raycastTarget = true;
        bind(b->Add<eng::Button>(), bar, clicks[i]);
        Object* icon = ui::image(b, std::string(kButtons[i]) + "Icon", kIcons[i], {88, 88}, {-38, 2});
        *icons[i] = pressAnimator(icon);
        Object* badge =
            ui::image(b, std::string(kButtons[i]) + "Badge", "UI/circle", {66, 66}, {56, 0}, {0.12f, 0.13f, 0.36f, 1});
        *labels[i] = ui::text(badge, kLabels[i], "", 40, {66, 66}, {0, 0}, {1, 1, 1, 1});
        buttons[i] = b;
    }
    // The bomb's glow while it is armed.
    Object* glow = ui::image(buttons[3], "BombGlow", "UI/glow", {300, 200}, {0, 0}, {1, 0.55f, 0.2f, 0.85f});
    glow->SetActive(false);
    glow->SetAsFirstSibling();
    // The wash over the board while the bomb is armed: touches go through it to the cells.
    Object* wash = nullptr;
    if (Object* board = gp.gameObject()) {
        wash = ui::image(board, "BombArmedWash", "UI/white", board->size() + Vec2{20, 20}, {0, 0},
                         {1, 0.55f, 0.2f, 0.15f});
        wash->Get<eng::Image>()->cornerRadius = 40;
        wash->Get<eng::Image>()->raycastTarget = false;
        wash->SetActive(false);
    }
    bar->btnBombAnim = bombAnimator(buttons[3], glow, bar->_txtBomb.get(), wash, bar);
    // The exchange and bomb skills are locked until their level; a tap on the lock
    // explains how to unlock them.
    auto lock = [&](Object* button, const char* name, void (Slskill::*fn)()) {
        Object* l = ui::image(button, name, "UI/white", kButton - Vec2{10, 16}, {0, -2}, {0.05f, 0.05f, 0.15f, 0.72f});
        l->Get<eng::Image>()->cornerRadius = 24;
        l->Get<eng::Image>()->raycastTarget = true;
        ui::image(l, std::string(name) + "Icon", "Skills/lock", {80, 80}, {0, 0});
        bind(l->Add<eng::Button>(), bar, fn);
        return l;
    };
    bar->_clockSkilExchange = lock(buttons[0], "LockSkillExchange", &Slskill::ShowPopupNotUnlockSkillEXCHANE);
    bar->_clockSkilBomb = lock(buttons[3], "LockSkillBomb", &Slskill::ShowPopupNotUnlockSkillBOMB);
    bar->_clockSkilTime = buttons[1];
    // Level and Blast mode offer the exchange, Time mode the time skill.
    gui._IconReplace = buttons[0];
    gui._IconTime = buttons[1];
    buttons[mode == GameMode::TIMED ? 0 : 1]->SetActive(false);

    // Stars and time tokens end at the heads-up bar.
    bar->_posEndStar = starCounter;
    bar->_star = starLabel;
    if (starCounter) {
        bar->_starLeftbt = pressAnimator(starCounter);
        Object* fx = sc.Create("collectStarFX", starCounter);
        auto* p = fx->Add<eng::ParticleEffect>();
        p->color = Palette::kStarFly;
        p->count = 10;
    }
    if (Object* timeAt = gp.timeSlider ? screen->Find("HUD/TimeDisplay") : nullptr) {
        bar->_posEndTime = timeAt;
        Object* fx = sc.Create("collectTimeFX", timeAt);
        auto* p = fx->Add<eng::ParticleEffect>();
        p->color = {0.45f, 0.9f, 1, 1};
        p->count = 12;
    } else {
        bar->_posEndTime = gp.timeSlider;
    }

    // The popups, above everything else of the play screen.
    g_playPopups.clear();
    Object* shop = makeShop(screen, *bar);
    FirstUsingSkill* first = nullptr;
    NotUnLockSkill* locked = nullptr;
    Object* firstRoot =
        makeExplainer(screen, "PopupSkillFirstUse", kTexts.firstUseTitle, "", "BtnFirstUseClose", first);
    Object* lockedRoot =
        makeExplainer(screen, "PopupSkillLocked", kTexts.lockedTitle, kTexts.lockedDefault, "BtnLockedClose", locked);
    Object* received = makeReceived(screen);
    bar->_poupIcreaFirst = firstRoot;
    bar->_poupNotUnLockSkll = lockedRoot;
    bar->_popupNhanSkill = received;
    for (Object* o : {shop, firstRoot, lockedRoot, received}) g_playPopups.emplace_back(o);
    if (gui._poupRive) gui._poupRive->SetAsLastSibling();  // the revive offer stays in front
    return bar;
}

void BuildSkillShellPopups(Object* layer) {
    Object* p = nullptr;
    Object* root = popupRootOn(layer, "PopupSkillUsedUp", {900, 700}, ui::tr(kTexts.usedUpTitle), p);
    // Room for two lines: a long translation wraps (its text breaks the line) instead of
    // shrinking.
    ui::text(p, "UsedUpText", ui::tr(kTexts.usedUpText, {std::to_string(Slskill::kUsesPerGame)}), 40, {800, 130},
             {0, 40}, Palette::kBodyText);
    auto* closer = root->Add<sdSkill3l>();
    bind(ui::button(p, "BtnUsedUpClose", ui::tr(kTexts.ok), {400, 130}, {0, -200}, Palette::kGreen), closer,
         &sdSkill3l::ClosePoupdksdSkill);
    if (UIMain* ui = UIMain::_UImain) ui->_poupDksdSkill = root;
}

std::vector<std::string> ShownSkillPopups() {
    std::vector<Object*> shown;
    for (auto& r : g_playPopups)
        if (Object* o = r.get(); o && !o->destroyed() && o->activeInHierarchy()) shown.push_back(o);
    std::sort(shown.begin(), shown.end(), [](Object* a, Object* b) { return a->siblingIndex() > b->siblingIndex(); });
    std::vector<std::string> out;
    for (Object* o : shown) out.push_back(o->name());
    return out;
}

void RegisterSkillTemplates() {
    const char* const kinds[4] = {"exchange", "time", "rota", "bomb"};
    for (int i = 0; i < 4; ++i)
        eng::res::RegisterTemplate(std::string("Prefabs/SkillFly/") + kinds[i],
                                   [i](Object* p) { return makeSkillFly(p, i); });
}
