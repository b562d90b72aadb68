// Helpers of the end-of-game screens: screens through the stack, with a plain fallback
// straight under the main scene when no stack runs. Depends on StackManager, the audio
// service, the profile and the templates.
#include "game/persist/GameOverSupport.hpp"

#include "engine/res.hpp"
#include "game/persist/profile/GlobalVariables.hpp"
#include "game/shell/audio/AudioManager.hpp"
#include "game/shell/stack/MainLayers.hpp"
#include "game/shell/stack/StackManager.hpp"

namespace gameover {

GlobalVariables* profile() { return GlobalVariables::_globalVariables; }

void click() { PlayClick(); }

eng::Object* openScreen(const std::string& name) {
    if (StackManager* sm = StackManager::instance) return sm->SpawnUIScreen(name, true);
    eng::Object* o = eng::res::Instantiate("Prefabs/UIScreens/" + name, mainScene().screens);
    if (o) o->setName(name);
    return o;
}

void closeGameplay() {
    if (StackManager* sm = StackManager::instance) sm->CloseGameplay();
    else ClosePlayScreen();
}

void closeGameplay88() {
    if (StackManager* sm = StackManager::instance) {
        sm->CloseGameplay88();
        return;
    }
    if (eng::Object* o = eng::Scene::current().FindWithTag("gameplay")) eng::Scene::current().Destroy(o);
}

void reopenGameplay() {
    if (StackManager* sm = StackManager::instance) {
        if (mode() == GameMode::CLASSIC) sm->LoadGamePlayFromModeSelection();
        else sm->LoadGamePlayFromModeSelection88();
        return;
    }
    // Without the stack: the screen on top goes and the play screen opens next frame.
    eng::Scene& sc = eng::Scene::current();
    if (eng::Object* over = sc.Find("GameOver")) sc.Destroy(over);
    GameMode m = mode();
    if (eng::Object* ctl = mainScene().controller)
        if (!ctl->components().empty())
            ctl->components().front()->Invoke("LoadGamePlay", 0.f, [m] { OpenPlayScreen(m); });
}

void closeTopWindow() {
    if (StackManager* sm = StackManager::instance) {
        sm->OnCloseButtonPressed();
        return;
    }
    if (eng::Object* over = eng::Scene::current().Find("GameOver")) eng::Scene::current().Destroy(over);
}

}  // namespace gameover
