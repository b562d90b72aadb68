// The skills bar and the skill popups, drawn from their layouts (assets/screens/skills-bar.json;
// the shop, the first-use, locked, received and used-up popups from skill-*.json, in the
// frame of popupRootOn); this file gives them their behaviour.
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
#include "game/scene/Layouts.hpp"
#include "game/scene/Palette.hpp"
#include "game/scene/PopupFrame.hpp"
#include "game/scene/SceneData.hpp"
#include "game/scene/Widgets.hpp"
#include "game/shell/stack/PopupAnimation.hpp"
#include "game/shell/UIMain.hpp"

using eng::Color;
using eng::Object;
using eng::Vec2;

namespace {

// The texts the code gives the skill popups' layouts, with their numbers (the popups' own
// skill texts are in game/progress/SkillPopups.cpp).
struct SkillScreenTexts {
    const char* skillNames[4] = {"skillshop.name.exchange", "skillshop.name.time", "skillshop.name.rota",
                                 "skillshop.name.bomb"};
    const char* usedUpText = "skill.used_up.text";
};
const SkillScreenTexts kTexts;

// The skills' icons, for the popups and the purchase effect (the bar's are its layout's).
const char* const kIcons[4] = {"Skills/exchange", "Skills/time", "Skills/rota", "Sprites/Bomb"};

// The play screen's skill popups, for the dump and the trace.
std::vector<eng::Ref<Object>> g_playPopups;

// A pose: a state over at once, which holds (see Animator::idleFor).
constexpr float kPose = 1e-3f;

// A quick pop of the icon ("Pressed") and its rest ("Idle").
eng::Animator* pressAnimator(Object* o) {
    auto* a = o->Add<eng::Animator>();
    a->AddState(
        "Idle", [](Object& x, float) { x.setLocalScale(1.f); }, kPose, false);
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
    a->AddState(
        "Default",
        [g, w, label, owner, armed](Object&, float) {
            if (g) g->SetActive(false);
            if (w) w->SetActive(false);
            if (*armed && owner) owner->SetLabel(plusSkill::bomb);
            *armed = false;
        },
        kPose, false);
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

// A notice fades in each time it shows: its plate and its text from clear to their own
// alpha in a fifth of a second, on real time (the game may stand still under the popup).
struct FadeInOnShow : eng::Component {
    static constexpr float kSeconds = 0.2f;
    float plateAlpha = -1, textAlpha = -1;
    eng::Ref<eng::Text> label;
    void OnEnable() override {
        auto* plate = object().Get<eng::Image>();
        if (plateAlpha < 0) plateAlpha = plate ? plate->color().a : 1;
        if (textAlpha < 0) textAlpha = label ? label->color().a : 1;
        eng::DOKill(gameObject());
        if (label) eng::DOKill(label->gameObject());
        if (plate) {
            eng::Color c = plate->color();
            plate->setColor({c.r, c.g, c.b, 0});
            eng::DOFade(plate, plateAlpha, kSeconds)->SetUpdate(true);
        }
        if (label) {
            eng::Color c = label->color();
            label->setColor({c.r, c.g, c.b, 0});
            eng::DOFade(label.get(), textAlpha, kSeconds)->SetUpdate(true);
        }
    }
};

// The frame of a skill popup: the root, the dark layer and the panel with its title, as
// the layout's panel gives them; the layout's objects are then built on the panel.
// Their code plays the panel's animator; the title, a little smaller than other popups'
// and outlined, is made with no tag too.
Object* popupRootOn(Object* parent, const layout::Screen& l, Object*& panelOut) {
    ui::PopupFrameDef frame = ui::popupFrameOf(l);
    frame.shown = ui::PopupFrameDef::Shown::ByCode;
    frame.titleStyle = {.name = l.name + "-Title",
                        .fontSize = 80,
                        .height = 110,
                        .below = 90,
                        .outline = Palette::kTitleOutline,
                        .always = true};
    return ui::popupFrame(parent, frame, panelOut);
}

// Connects a button to a member function. The listener holds a Ref, so a click after the target is
// gone does nothing. F is deduced apart from C because a method inherited from a base class has
// the base's pointer type, which would clash with C.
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
    // The smaller icon fields share the sprites of the large pictures, so the sprite fields above
    // must be filled first.
    a._imgIconExchange = a._imgexchange;
    a._imgIcontime = a._imgTime;
    a._imgIconRota = a._imgerota;
    a._imgIconBomb = a._imgbomb;
}

Object* makeShop(Object* screen, Slskill& bar) {
    const layout::Screen& l = SceneData::Layout("PopupSkillShop");
    Object* p = nullptr;
    Object* root = popupRootOn(screen, l, p);
    auto* shop = root->Add<PanelIcreasting>();
    fillArtwork(*shop);
    shop->_anim = p->Get<eng::Animator>();
    layout::Build(l.objects, p);
    static const char* const kBuyNames[4] = {"BtnBuyExchange", "BtnBuyTime", "BtnBuyRota", "BtnBuyBomb"};
    static const char* const kGroupNames[4] = {"ShopExchange", "ShopTime", "ShopRota", "ShopBomb"};
    void (PanelIcreasting::*buys[4])() = {&PanelIcreasting::BuySkillStarEX, &PanelIcreasting::BuySkillStarTime,
                                          &PanelIcreasting::BuySkillStarRota, &PanelIcreasting::BuySkillStarBomb};
    eng::Ref<eng::Image>* faces[4] = {&shop->StarPoupIceEx, &shop->StarPoupIceTime, &shop->StarPoupIceRota,
                                      &shop->StarPoupIceBomb};
    const plusSkill kinds[4] = {plusSkill::exchange, plusSkill::time, plusSkill::rota, plusSkill::bomb};
    for (int i = 0; i < 4; ++i) {
        Object* g = p->Find(kGroupNames[i]);
        if (kinds[i] == plusSkill::time)
            layout::TextIn(g, std::string(kGroupNames[i]) + "Name")
                .setTag(kTexts.skillNames[i], {std::to_string(static_cast<int>(Slskill::kTimeSkillSeconds))});
        eng::Button& buy = layout::ButtonIn(g, kBuyNames[i]);
        *faces[i] = buy.gameObject()->Get<eng::Image>();
        layout::TextIn(buy.gameObject(), "Price").setText(std::to_string(skills::Price(kinds[i])));
        bind(&buy, shop, buys[i]);
        shop->IconSkillPopupIce[static_cast<size_t>(i)] = g;
    }
    shop->_btBuystar = p->Find("ShopBuyAt");
    Object* notStar = p->Find("NotEnoughStars");
    bind(notStar->Add<eng::Button>(), shop, &PanelIcreasting::CloseAlert);
    notStar->Add<FadeInOnShow>()->label = &layout::TextIn(notStar, "NotEnoughStarsText");
    shop->_notStar = notStar;
    bind(&layout::ButtonIn(p, "BtnShopVideo"), shop, &PanelIcreasting::ShowRewardedVideoAd);
    bind(&layout::ButtonIn(p, "BtnSkillShopClose"), shop, &PanelIcreasting::ClosePoup);
    bar._poupIcrea = root;
    return root;
}

// The first-use and locked popups: the skill's picture, its icon and the text (an empty
// text until the popup shows a skill's own).
template <class P>
Object* makeExplainer(Object* screen, const std::string& name, const std::string& closeName, P*& out) {
    const layout::Screen& l = SceneData::Layout(name);
    Object* p = nullptr;
    Object* root = popupRootOn(screen, l, p);
    auto* c = root->Add<P>();
    fillArtwork(*c);
    c->_anim = p->Get<eng::Animator>();
    layout::Build(l.objects, p);
    c->_headimg = p->Find(name + "Picture")->Get<eng::Image>();
    c->_downimg = p->Find(name + "Icon")->Get<eng::Image>();
    c->_txtTUTSkill = &layout::TextIn(p, name + "Text");
    bind(&layout::ButtonIn(p, closeName), c, &P::ClosePoup);
    out = c;
    return root;
}

Object* makeReceived(Object* screen) {
    const layout::Screen& l = SceneData::Layout("PopupSkillReceived");
    Object* p = nullptr;
    Object* root = popupRootOn(screen, l, p);
    auto* n = root->Add<NhanSkill>();
    n->_anim = p->Get<eng::Animator>();
    layout::Build(l.objects, p);
    layout::PlaceTitle(p, l);
    n->_imgSkillNheader = p->Find("ReceivedPicture")->Get<eng::Image>();
    n->_imgSkillN = p->Find("ReceivedIcon")->Get<eng::Image>();
    n->_txtTmpIconEx = &layout::TextIn(p, "ReceivedCount");
    n->_bomd = ui::sprite("Sprites/Bomb");
    n->_nhanBomb = n->_bomd;
    n->_exchange = ui::sprite(kIcons[0]);
    n->_nhanExchange = n->_exchange;
    bind(&layout::ButtonIn(p, "BtnReceivedClose"), n, &NhanSkill::ClosePopupNskill);
    return root;
}

// Spawns a purchase effect: the skill's icon on a glow.
Object* makeSkillFly(Object* parent, int i) {
    Object* o = ui::image(
        parent, {.name = "SkillFly", .sprite = "UI/glow", .size = {150, 150}, .color = {1, 0.9f, 0.5f, 0.7f}});
    ui::image(o, {.name = "Icon", .sprite = kIcons[i], .size = {100, 100}});
    return o;
}

}  // namespace

Slskill* BuildSkillsBar(Object* screen, Object* bottom, GamePlay& gp, GamePlayUI& gui, Object* starCounter,
                        eng::Text* starLabel) {
    auto& sc = eng::Scene::current();
    const GameMode mode = GameController::gameMode;
    const layout::Screen& l = SceneData::Layout("SkillsBar");
    Object* barObj = layout::Build(layout::NodeOf(l, "SkillsBar"), bottom);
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
        eng::Button& b = layout::ButtonIn(barObj, kButtons[i]);
        bind(&b, bar, clicks[i]);
        *icons[i] = pressAnimator(&layout::ObjectIn(b.gameObject(), std::string(kButtons[i]) + "Icon"));
        *labels[i] = &layout::TextIn(b.gameObject(), kLabels[i]);
        buttons[i] = b.gameObject();
    }
    // The bomb's glow while it is armed, and the wash over the board's cells (their square
    // and a margin, rounded as the layout says): over the cells and under the tray, so
    // under a shape being dragged; touches go through it to the cells.
    Object* glow = &layout::ObjectIn(buttons[3], "BombGlow");
    Object* wash = nullptr;
    if (Object* board = gp.gameObject()) {
        const auto& bc = SceneData::current().board;
        const float pitch = static_cast<float>(bc.cellSide + bc.blockSpace);
        wash = layout::Build(layout::NodeOf(l, "BombArmedWash"), board);
        wash->setSize({bc.columns * pitch + 20, bc.rows * pitch + 20});
        if (Object* cells = board->Find("BoardContent")) wash->SetSiblingIndex(cells->siblingIndex() + 1);
    }
    bar->btnBombAnim = bombAnimator(buttons[3], glow, bar->_txtBomb.get(), wash, bar);
    // The exchange and bomb skills are locked until their level; a tap on the lock
    // explains how to unlock them.
    auto lock = [&](const char* name, void (Slskill::*fn)()) {
        eng::Button& b = layout::ButtonIn(barObj, name);
        bind(&b, bar, fn);
        return b.gameObject();
    };
    bar->_clockSkilExchange = lock("LockSkillExchange", &Slskill::ShowPopupNotUnlockSkillEXCHANE);
    bar->_clockSkilBomb = lock("LockSkillBomb", &Slskill::ShowPopupNotUnlockSkillBOMB);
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
    Object* firstRoot = makeExplainer(screen, "PopupSkillFirstUse", "BtnFirstUseClose", first);
    Object* lockedRoot = makeExplainer(screen, "PopupSkillLocked", "BtnLockedClose", locked);
    Object* received = makeReceived(screen);
    bar->_poupIcreaFirst = firstRoot;
    bar->_poupNotUnLockSkll = lockedRoot;
    bar->_popupNhanSkill = received;
    for (Object* o : {shop, firstRoot, lockedRoot, received}) g_playPopups.emplace_back(o);
    if (gui._poupRive) gui._poupRive->SetAsLastSibling();  // the revive offer stays in front
    return bar;
}

void BuildSkillShellPopups(Object* layer) {
    const layout::Screen& l = SceneData::Layout("PopupSkillUsedUp");
    Object* p = nullptr;
    Object* root = popupRootOn(layer, l, p);
    layout::Build(l.objects, p);
    // Room for two lines: a long translation wraps (its text breaks the line) instead of
    // shrinking.
    layout::TextIn(p, "UsedUpText").setTag(kTexts.usedUpText, {std::to_string(Slskill::kUsesPerGame)});
    auto* closer = root->Add<sdSkill3l>();
    bind(&layout::ButtonIn(p, "BtnUsedUpClose"), closer, &sdSkill3l::ClosePoupdksdSkill);
    if (UIMain* ui = UIMain::_UImain) ui->_poupDksdSkill = root;
}

std::vector<std::string> ShownSkillPopups() {
    std::vector<Object*> shown;
    // Keeps the popups that still exist and are really visible, which also requires their parents
    // to be active.
    for (auto& r : g_playPopups)
        if (Object* o = r.get(); o && !o->destroyed() && o->activeInHierarchy()) shown.push_back(o);
    // The popups are children of the same screen, so their sibling indexes can be compared; the
    // higher one is drawn later and comes first in the result.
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
