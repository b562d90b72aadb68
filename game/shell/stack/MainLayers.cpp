// The main scene's layers.
#include "game/shell/stack/MainLayers.hpp"

#include "engine/components.hpp"
#include "engine/res.hpp"
#include "engine/tween.hpp"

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

eng::Object* PlaceBoardEffects(eng::Object* playScreen, eng::Object* firstPopup) {
    if (!playScreen) return nullptr;
    // Nameless: it is no object to tap or to look up.
    eng::Object* place = eng::Scene::current().Create("", playScreen);
    place->setSize(playScreen->size());
    if (firstPopup && firstPopup->parent() == playScreen) place->SetSiblingIndex(firstPopup->siblingIndex());
    if (eng::Object* fx = mainScene().boardEffects.get()) fx->DrawAfter(place);
    return place;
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

// A short notice over everything near the bottom of the screen, on real time (it also
// goes while the game stands still under a popup). A new one replaces the one on view.
void ShowNotice(const std::string& tag) {
    eng::Object* canvas = mainScene().canvas.get();
    if (!canvas) return;
    auto& sc = eng::Scene::current();
    if (eng::Object* old = canvas->Find("Notice")) sc.Destroy(old);
    eng::Object* plate = sc.Create("Notice", canvas);
    plate->setSize({760, 120});
    plate->setLocalPosition({0, -560});
    auto* img = plate->Add<eng::Image>();
    img->setColor({0.06f, 0.07f, 0.2f, 0.92f});
    img->cornerRadius = 40;
    img->raycastTarget = false;
    eng::Object* label = sc.Create("NoticeText", plate);
    label->setSize({720, 100});
    auto* t = label->Add<eng::Text>();
    t->fontSize = 48;
    t->setTag(tag);
    t->setColor({1, 1, 1, 1});
    eng::Ref<eng::Object> self(plate);
    eng::DOBlank(plate, kNoticeSeconds)->SetUpdate(true).OnComplete([self] {
        if (self) eng::Scene::current().Destroy(self.get());
    });
}
