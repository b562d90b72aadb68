// The end-of-game screens: the game-over screen (title, reason, score, best score, the
// new-record panel with its glow, Replay, Home, Rate, the leaderboard, Settings, Share)
// and the revive popup are drawn from their layouts (assets/screens/game-over.json,
// revive-popup.json); this file gives them their behaviour. Built in code: the explosion
// of a bomb blast and the play screen's banner and pause / quit buttons. Layout units of
// the 1080x1920 canvas, origin at the centre, y up.
// Depends on the layouts and the ui helpers (game/scene/Widgets.hpp), GameOver,
// GamePlayUI, PopupRive, OutOfMoves and the art's "UI/..." sprites.
#include "game/scene/GameOverScreens.hpp"
#include "game/persist/profile/AccessOptions.hpp"

#include <cmath>

#include "engine/res.hpp"
#include "engine/tween.hpp"
#include "game/persist/GameOver.hpp"
#include "game/persist/GamePlayUI.hpp"
#include "game/persist/OutOfMoves.hpp"
#include "game/persist/PopupRive.hpp"
#include "game/scene/Layouts.hpp"
#include "game/scene/Palette.hpp"
#include "game/scene/SceneData.hpp"
#include "game/scene/Widgets.hpp"

using eng::Color;
using eng::Object;
using eng::Vec2;

namespace {

using Palette::kBlue;
using Palette::kGold;

// A pill button whose label is an icon when the art has one.
eng::Button* iconButton(Object* parent, const std::string& name, const std::string& icon, Vec2 size, Vec2 pos,
                        Color color) {
    eng::Button* b = ui::button(parent, {.name = name, .size = size, .pos = pos, .color = color});
    if (ui::sprite(icon))
        ui::image(b->gameObject(), {.name = "Icon", .sprite = icon, .size = {size.y * 0.6f, size.y * 0.6f}});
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
    Object* root = eng::Scene::current().Create("GameOver", parent);
    root->setSize({eng::kCanvasWidth, eng::kCanvasHeight});
    root->SetActive(false);  // shown once wired, so that its first showing sees every part
    layout::Build(SceneData::Layout("GameOver").objects, root);
    Object* box = root->Find("Panel");
    auto& reason = layout::TextIn(box, "txtReason");
    reason.object().Add<OutOfMoves>()->_outofmoves = &reason;

    auto* go = root->Add<GameOver>();
    Object* main = box->Find("MainContent");
    go->txtScore = &layout::TextIn(main, "txtScore");
    go->txtBestScore = &layout::TextIn(main, "txtBestScore");
    go->_MainContent = main;

    Object* rec = box->Find("NewRecord");
    auto* pulse = rec->Find("Glow")->Add<eng::Animator>();
    pulse->AddState("Pulse", [](Object& o, float t) {
        o.setLocalScale(AccessOptions::ReducedMotion() ? 1.f : 1.f + 0.06f * std::sin(t * 4.f));
    });
    pulse->Play("Pulse");
    go->txtBestScore2 = &layout::TextIn(rec, "txtBestScore2");
    go->_newRecord = rec;

    eng::Ref<GameOver> self(go);
    auto bind = [self](eng::Button& b, void (GameOver::*fn)()) {
        b.AddListener([self, fn] {
            if (self) (self.get()->*fn)();
        });
    };
    bind(layout::ButtonIn(rec, "btnNewRecordOk"), &GameOver::CloseNewRecord);
    bind(layout::ButtonIn(box, "btnReplay"), &GameOver::OnReplayButtonPressed);
    bind(layout::ButtonIn(box, "btnHome"), &GameOver::OnHomeButtonPressed);
    bind(layout::ButtonIn(box, "btnRate"), &GameOver::Rate);
    bind(layout::ButtonIn(box, "btnRanks"), &GameOver::ShowPoupRanks);
    bind(layout::ButtonIn(box, "btnSettings"), &GameOver::ShowPoupSeting);
    bind(layout::ButtonIn(box, "btnShare"), &GameOver::Share);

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
    Object* alert = ui::image(screen, {.name = "AlertWindow",
                                       .sprite = "UI/panel",
                                       .size = {1080, 240},
                                       .pos = {0, 160},
                                       .color = Palette::kAlertPanel});
    ui->txtAlertText = ui::text(alert, {.name = "txtAlertText",
                                        .fontSize = 110,
                                        .size = {1040, 200},
                                        .color = kGold,
                                        .outline = Palette::kRecordOutline});
    alert->SetActive(false);
    ui->alertWindow = alert;

    // The revive offer, hidden until the end of a game.
    Object* pop = sc.Create("PopupRive", screen);
    pop->setSize({eng::kCanvasWidth, eng::kCanvasHeight});
    pop->SetActive(false);
    layout::Build(SceneData::Layout("PopupRive").objects, pop);
    Object* box = pop->Find("Panel");
    auto* pr = pop->Add<PopupRive>();
    pr->_txtpoupRevie = &layout::TextIn(box, "txtpoupRevie");
    pr->_Clock = ui::sprite("Sprites/Layer 113");
    eng::Ref<PopupRive> popup(pr);
    layout::ButtonIn(box, "btnWatchVideo").AddListener([popup] {
        if (popup) popup->ShoWVideoPopupRive();
    });
    layout::ButtonIn(box, "btnNoThanks").AddListener([popup] {
        if (popup) popup->ClosepoupRive();
    });
    pr->_anim = openClose(pop, box);
    ui->_poupRive = pop;
    return ui;
}
