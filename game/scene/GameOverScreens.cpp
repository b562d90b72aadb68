// The end-of-game screens built in code: the game-over screen (title, reason, score,
// best score, the new-record panel with its glow, Replay, Home, Rate, Settings, Share),
// the explosion of a bomb blast, and the play screen's banner, revive popup and pause /
// quit buttons. Layout units of the 1080x1920 canvas, origin at the centre, y up.
// Depends on the ui helpers (game/scene/Widgets.hpp), GameOver, GamePlayUI, PopupRive,
// OutOfMoves and the art's "UI/..." sprites.
#include "game/scene/GameOverScreens.hpp"
#include "game/persist/profile/AccessOptions.hpp"

#include <cmath>

#include "engine/res.hpp"
#include "engine/tween.hpp"
#include "game/persist/GameOver.hpp"
#include "game/persist/GamePlayUI.hpp"
#include "game/persist/OutOfMoves.hpp"
#include "game/persist/PopupRive.hpp"
#include "game/scene/Palette.hpp"
#include "game/scene/Widgets.hpp"

using eng::Color;
using eng::Object;
using eng::Vec2;

namespace {

using Palette::kBlue;
using Palette::kGold;
using Palette::kGreen;
using Palette::kPanel;
using Palette::kShade;

Object* shade(Object* parent) {
    Object* o = ui::image(parent, "Shade", "", {eng::kCanvasWidth, eng::kCanvasHeight}, {0, 0}, kShade);
    o->Get<eng::Image>()->raycastTarget = true;  // nothing below reacts while it is up
    return o;
}

Object* panel(Object* parent, Vec2 size, Vec2 pos) {
    Object* p = ui::image(parent, "Panel", "UI/panel", size, pos, kPanel);
    p->Get<eng::Image>()->cornerRadius = 48;
    return p;
}

// A pill button whose label is an icon when the art has one.
eng::Button* iconButton(Object* parent, const std::string& name, const std::string& icon, Vec2 size, Vec2 pos,
                        Color color) {
    eng::Button* b = ui::button(parent, name, "", size, pos, color);
    if (ui::sprite(icon)) ui::image(b->gameObject(), "Icon", icon, {size.y * 0.6f, size.y * 0.6f}, {0, 0});
    return b;
}

// "Open": the panel grows in; "Close": it shrinks away.
eng::Animator* openClose(Object* root, Object* content) {
    auto* anim = root->Add<eng::Animator>();
    eng::Ref<Object> c(content);
    anim->AddState("Open", [c](Object&, float t) {
        if (t > 0 || !c) return;
        eng::DOKill(c.get());
        c->setLocalScale(0.6f);
        eng::DOScale(c.get(), 1.f, 0.3f)->SetEase(eng::Ease::OutBack);
    });
    anim->AddState("Close", [c](Object&, float t) {
        if (t > 0 || !c) return;
        eng::DOKill(c.get());
        eng::DOScale(c.get(), 0.f, 0.2f)->SetEase(eng::Ease::InBack);
    });
    return anim;
}

Object* makeGameOver(Object* parent) {
    auto& sc = eng::Scene::current();
    Object* root = sc.Create("GameOver", parent);
    root->setSize({eng::kCanvasWidth, eng::kCanvasHeight});
    root->SetActive(false);  // shown once wired, so that its first showing sees every part
    shade(root);
    Object* box = panel(root, {900, 1300}, {0, 60});
    // Sized for the longest language's title ("FIN DE LA PARTIDA") to fit unshrunk.
    ui::text(box, "Title", ui::tr("gameover.title"), 90, {860, 150}, {0, 530}, kGold)->outline = Palette::kTitleOutline;
    auto* reason = ui::text(box, "txtReason", ui::tr("gameover.title"), 52, {860, 80}, {0, 420}, Palette::kReasonText);
    reason->object().Add<OutOfMoves>()->_outofmoves = reason;

    auto* go = root->Add<GameOver>();

    Object* main = sc.Create("MainContent", box);
    main->setSize({860, 520});
    main->setLocalPosition({0, 130});
    ui::text(main, "ScoreCaption", ui::tr("gameover.score"), 48, {600, 70}, {0, 170}, Palette::kCaption);
    go->txtScore = ui::text(main, "txtScore", "0", 140, {800, 170}, {0, 60});
    ui::image(main, "BestIcon", "UI/star", {70, 70}, {-95, -100}, kGold);
    ui::text(main, "BestCaption", ui::tr("gameover.best"), 48, {200, 70}, {15, -100}, Palette::kBestText);
    go->txtBestScore = ui::text(main, "txtBestScore", "0", 80, {600, 110}, {0, -200}, Palette::kBestText);
    go->_MainContent = main;

    Object* rec = sc.Create("NewRecord", box);
    rec->setSize({860, 520});
    rec->setLocalPosition({0, 130});
    Object* glow = ui::image(rec, "Glow", "UI/glow", {860, 560}, {0, 10}, Palette::kRecordGlow);
    auto* pulse = glow->Add<eng::Animator>();
    pulse->AddState("Pulse", [](Object& o, float t) {
        o.setLocalScale(AccessOptions::ReducedMotion() ? 1.f : 1.f + 0.06f * std::sin(t * 4.f));
    });
    pulse->Play("Pulse");
    ui::image(rec, "Crown", "UI/star", {120, 120}, {0, 200}, kGold);
    ui::text(rec, "RecordCaption", ui::tr("gameover.new_record"), 96, {860, 120}, {0, 90}, kGold)->outline =
        Palette::kRecordOutline;
    go->txtBestScore2 = ui::text(rec, "txtBestScore2", "0", 150, {800, 180}, {0, -60});
    auto* ok = ui::button(rec, "btnNewRecordOk", ui::tr("gameover.ok"), {260, 100}, {0, -200}, kBlue);
    rec->SetActive(false);
    go->_newRecord = rec;

    eng::Ref<GameOver> self(go);
    auto bind = [self](eng::Button* b, void (GameOver::*fn)()) {
        b->AddListener([self, fn] {
            if (self) (self.get()->*fn)();
        });
    };
    bind(ok, &GameOver::CloseNewRecord);
    bind(ui::button(box, "btnReplay", ui::tr("gameover.replay"), {560, 150}, {0, -300}, kGreen),
         &GameOver::OnReplayButtonPressed);
    // Home, rate, the leaderboard, settings and share, in one row.
    const Vec2 small{164, 120};
    bind(iconButton(box, "btnHome", "UI/home", small, {-360, -480}, kBlue), &GameOver::OnHomeButtonPressed);
    bind(iconButton(box, "btnRate", "UI/star", small, {-180, -480}, kBlue), &GameOver::Rate);
    bind(iconButton(box, "btnRanks", "UI/medal1", small, {0, -480}, Palette::kRanksButton), &GameOver::ShowPoupRanks);
    eng::Button* settings = ui::button(box, "btnSettings", "\u2699", small, {180, -480}, kBlue);
    settings->gameObject()->Find("Label")->Get<eng::Text>()->fontSize = 70;
    bind(settings, &GameOver::ShowPoupSeting);
    // Share is an arrow like the selection screen's: "COMPARTIR" did not fit the button.
    eng::Button* share = ui::button(box, "btnShare", "\u2197", small, {360, -480}, kBlue);
    share->gameObject()->Find("Label")->Get<eng::Text>()->fontSize = 70;
    bind(share, &GameOver::Share);

    go->_anim = openClose(root, box);
    go->_anim->Play("Open");
    root->SetActive(true);
    return root;
}

Object* makeExplosion(Object* parent) {
    Object* o = eng::Scene::current().Create("ExplosionBombBlash", parent);
    o->setSize({900, 900});
    for (int k = 0; k < 3; ++k) {
        Object* burst = eng::Scene::current().Create("Burst" + std::to_string(k), o);
        auto* fx = burst->Add<eng::ParticleEffect>();
        fx->color = Palette::kExplosion[static_cast<size_t>(k)];
        fx->count = 40;
        fx->speed = 700.f + 250.f * static_cast<float>(k);
        fx->lifetime = 0.9f;
        fx->size = 34;
        fx->Play();
    }
    eng::Scene::current().Destroy(o, 1.5f);
    return o;
}

}  // namespace

void RegisterGameOverTemplates() {
    eng::res::RegisterTemplate("Prefabs/UIScreens/GameOver", makeGameOver);
    eng::res::RegisterTemplate("Prefabs/ExplosionBombBlash", makeExplosion);
}

GamePlayUI* AddGamePlayUI(Object* screen, Object* hud) {
    auto& sc = eng::Scene::current();
    auto* ui = screen->Add<GamePlayUI>();
    eng::Ref<GamePlayUI> self(ui);

    // Pause and quit in the heads-up bar.
    iconButton(hud, "btnPause", "UI/pause", {120, 120}, {440, 195}, kBlue)->AddListener([self] {
        if (self) self->OnPauseButtonPressed();
    });
    iconButton(hud, "btnQuit", "UI/home", {120, 120}, {-440, 195}, kBlue)->AddListener([self] {
        if (self) self->OnQuitButtonPressed();
    });

    // The banner across the board.
    Object* alert = ui::image(screen, "AlertWindow", "UI/panel", {1080, 240}, {0, 160}, Palette::kAlertPanel);
    ui->txtAlertText = ui::text(alert, "txtAlertText", "", 110, {1040, 200}, {0, 0}, kGold);
    ui->txtAlertText->outline = Palette::kRecordOutline;
    alert->SetActive(false);
    ui->alertWindow = alert;

    // The revive offer, hidden until the end of a game.
    Object* pop = sc.Create("PopupRive", screen);
    pop->setSize({eng::kCanvasWidth, eng::kCanvasHeight});
    pop->SetActive(false);
    shade(pop);
    Object* box = panel(pop, {860, 900}, {0, 60});
    ui::text(box, "Title", ui::tr("revive.title"), 100, {800, 130}, {0, 330}, kGold)->outline = Palette::kTitleOutline;
    ui::image(box, "Heart", "UI/star", {150, 150}, {0, 170}, kGold);
    auto* pr = pop->Add<PopupRive>();
    pr->_txtpoupRevie = ui::text(box, "txtpoupRevie", "", 54, {780, 180}, {0, -10}, Palette::kBodyText);
    pr->_Clock = ui::sprite("Sprites/Layer 113");
    eng::Ref<PopupRive> popup(pr);
    ui::button(box, "btnWatchVideo", ui::tr("revive.watch"), {600, 150}, {0, -200}, kGreen)->AddListener([popup] {
        if (popup) popup->ShoWVideoPopupRive();
    });
    ui::button(box, "btnNoThanks", ui::tr("revive.no_thanks"), {440, 110}, {0, -360}, Palette::kDimGrey)
        ->AddListener([popup] {
            if (popup) popup->ClosepoupRive();
        });
    pr->_anim = openClose(pop, box);
    ui->_poupRive = pop;
    return ui;
}
