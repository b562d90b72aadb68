// The main scene's layers.
#include "game/shell/stack/MainLayers.hpp"

#include "engine/res.hpp"

MainScene& mainScene() {
    static MainScene layers;
    return layers;
}

namespace {
eng::Ref<eng::Object> g_play;
}

void EffectsAbove(eng::Object* playScreen) {
    eng::Object* fx = mainScene().effects.get();
    if (!fx || !playScreen || !playScreen->parent()) return;
    if (fx->parent() != playScreen->parent()) fx->SetParent(playScreen->parent());
    // Last means directly above playScreen only while that is the newest child, so call this
    // before opening anything over it.
    fx->SetAsLastSibling();
}

eng::Object* OpenPlayScreen(GameMode mode) {
    GameController::gameMode = mode;
    eng::Object* o = eng::res::Instantiate(
        mode == GameMode::CLASSIC ? "Prefabs/UIScreens/GamePlay" : "Prefabs/UIScreens/GamePlay8", mainScene().screens);
    g_play = o;
    EffectsAbove(o);
    return o;
}

void ClosePlayScreen() {
    // The handle is weak, so a screen already gone is skipped. The reset makes currentPlayScreen
    // null at once.
    if (g_play) eng::Scene::current().Destroy(g_play.get());
    g_play.reset();
}

eng::Object* currentPlayScreen() { return g_play.get(); }
