// The end-of-game screens: the game-over screen (title, reason, score, best score, the
// new-record panel with its glow, Replay, Home, Rate, the leaderboard, Settings, Share)
// and the revive popup are drawn from their layouts (assets/screens/game-over.json,
// revive-popup.json); this file gives them their behaviour. The explosion of a bomb
// blast (play-effects.json) and the play screen's banner and pause / quit buttons
// (play-controls.json) are layouts too. Layout units of the 1080x1920 canvas,
// origin at the centre, y up.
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

// "Open": the panel grows in; "Close": it shrinks away.
eng::Animator* openClose(Object* root, Object* content) {
    // The animator sits on the root, but its states scale only the content. Each state acts just
    // on the call where t is 0: it starts a tween there and returns early on later calls, so the
    // tween does the movement. Without the t test the tween would be killed and restarted on every
    // call.
    auto* anim = root->Add<eng::Animator>();
    eng::Ref<Object> c(content);
    anim->AddState("Open", [c](Object&, float t) {
        if (t > 0 || !c) return;
        // Stops a shrink that may still be running, so that two tweens do not drive the same
        // scale.
        eng::DOKill(c.get());
        c->setLocalScale(0.6f);
        eng::DOScale(c.get(), 1.f, 0.3f)->SetEase(eng::Ease::OutBack);
    });
    // Shrinks from whatever scale the content has at that moment, so closing halfway through the
    // opening does not jump. Nothing here hides or destroys the root afterwards; the shade stays
    // until other code removes it.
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

// The bursts of a bomb blast (assets/screens/play-effects.json), gone when they are over.
Object* makeExplosion(Object* parent) {
    Object* o = layout::Build(layout::NodeOf(SceneData::Layout("PlayEffects"), "ExplosionBombBlash"), parent);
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

    // Pause and quit in the heads-up bar, and the banner across the board (built hidden).
    const layout::Screen& controls = SceneData::Layout("PlayControls");
    Object* pause = layout::Build(layout::NodeOf(controls, "btnPause"), hud);
    pause->Get<eng::Button>()->AddListener([self] {
        if (self) self->OnPauseButtonPressed();
    });
    Object* quit = layout::Build(layout::NodeOf(controls, "btnQuit"), hud);
    quit->Get<eng::Button>()->AddListener([self] {
        if (self) self->OnQuitButtonPressed();
    });
    Object* alert = layout::Build(layout::NodeOf(controls, "AlertWindow"), screen);
    ui->txtAlertText = &layout::TextIn(alert, "txtAlertText");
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
