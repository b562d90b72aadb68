// The screen stack and the back key.
#include "game/shell/stack/StackManager.hpp"

#include "engine/input.hpp"
#include "engine/res.hpp"
#include "game/shell/stack/InputManager.hpp"
#include "game/shell/stack/MainLayers.hpp"
#include "game/shell/stack/PopupAnimation.hpp"

eng::Ref<StackManager> StackManager::instance;
bool (*StackManager::closeShownPopup)() = nullptr;
bool (*StackManager::backOnSelectMode)(eng::Object&) = nullptr;
bool (*StackManager::backOnGamePlay)(eng::Object&) = nullptr;
bool (*StackManager::backOnPaused)(eng::Object&) = nullptr;
bool (*StackManager::backOnGameOver)(eng::Object&) = nullptr;

namespace {
const std::string kPrefix = "Prefabs/UIScreens/";
bool named(eng::Object* o, const char* n) { return o && o->name() == n; }
}  // namespace

void StackManager::Awake() {
    instance = this;
    backHandler_ = eng::InputSystem::instance().AddBackHandler([] { return OnBackKey(); });
}

void StackManager::Start() {
    scene().targetFrameRate = 60;
    _gameplay = scene().FindWithTag("gameplay");
}

void StackManager::OnDestroy() {
    eng::InputSystem::instance().RemoveBackHandler(backHandler_);
    if (instance == this) instance = nullptr;
}

eng::Object* StackManager::spawn(const std::string& name, bool doAddToStack, bool hideSetting) {
    if (hideSetting && _setting) _setting->SetActive(false);
    eng::Object* parent = parentOfScreens ? parentOfScreens.get() : gameObject();
    eng::Object* copy = eng::res::Instantiate(kPrefix + name, parent);
    if (!copy) return nullptr;
    copy->setName(name);
    if (copy->parent() != parent) copy->SetParent(parent);
    copy->setLocalPosition({0, 0});
    copy->setLocalScale(1.f);
    copy->setSize(parent->size());
    ExtentionMethods::OnWindowLoad(copy);
    copy->SetActive(true);
    if (doAddToStack) WindowStack.emplace_back(copy);
    return copy;
}

eng::Object* StackManager::SpawnUIScreen(const std::string& name, bool doAddToStack) {
    return spawn(name, doAddToStack, true);
}
eng::Object* StackManager::SpawnUIScreen88(const std::string& name, bool doAddToStack) {
    return spawn(name, doAddToStack, false);
}

void StackManager::PushWindow(eng::Object* window) {
    if (!window) return;
    for (auto& r : WindowStack)
        if (r.get() == window) return;
    WindowStack.emplace_back(window);
}

eng::Object* StackManager::PopWindow() {
    if (WindowStack.empty()) return nullptr;
    eng::Object* top = WindowStack.back().get();
    WindowStack.pop_back();
    return top;
}

eng::Object* StackManager::PeekWindow() { return WindowStack.empty() ? nullptr : WindowStack.back().get(); }

void StackManager::RemoveScreen(eng::Object* screen) {
    if (!screen) return;
    if (!ExtentionMethods::OnWindowRemove(screen)) eng::Scene::current().Destroy(screen);
}

void StackManager::OnBackButtonPressed() {
    // Entries whose screen is gone are absent: the rule looks at the live top.
    while (!WindowStack.empty() && !WindowStack.back()) WindowStack.pop_back();
    if (eng::Object* top = PeekWindow()) {
        if (named(top, "MainScreen")) {
            SpawnUIScreen("Quit-Confirm-Game", true);
            return;
        }
        if (named(top, "GamePlay")) {
            SpawnUIScreen("Paused", true);
            return;
        }
        bool gameOver = named(top, "GameOver");
        RemoveScreen(top);
        PopWindow();
        if (gameOver) {
            if (eng::Object* play = PopWindow()) eng::Scene::current().Destroy(play);
            SpawnUIScreen("MainScreen", true);
            return;
        }
    }
    if (InputManager::instance) InputManager::instance->DisableTouchForDelay(0.25f);
}

void StackManager::OnCloseButtonPressed() { OnBackButtonPressed(); }

void StackManager::popAndDestroyTwo() {
    for (int i = 0; i < 2; ++i)
        if (eng::Object* o = PopWindow()) scene().Destroy(o);
}

void StackManager::LoadGamePlayFromModeSelection() {
    popAndDestroyTwo();
    Invoke("LoadGamePlay", 0, [this] { LoadGamePlay(); });
}

void StackManager::LoadGamePlayFromModeSelection88() {
    popAndDestroyTwo();
    Invoke("LoadGamePlay88", 0, [this] { LoadGamePlay88(); });
}

void StackManager::LoadGamePlay() { EffectsAbove(SpawnUIScreen("GamePlay", true)); }
void StackManager::LoadGamePlay88() { EffectsAbove(SpawnUIScreen88("GamePlay8", true)); }

void StackManager::CloseGameplay() {
    eng::Object* top = PeekWindow();  // before the play area goes: it may be the top screen
    if (_gameplay) scene().Destroy(_gameplay.get());
    if (named(top, "GamePlay") || named(top, "GamePlay8")) {
        RemoveScreen(top);
        PopWindow();
    }
}

void StackManager::CloseGameplayPause() {
    CloseGameplay();
    // "A top screen" is any entry: the bottom one is the first home screen, gone by now.
    if (!WindowStack.empty()) SpawnUIScreen("MainScreen", true);
}

void StackManager::CloseGameplay88() {
    _gameplay = scene().FindWithTag("gameplay");
    if (_gameplay) scene().Destroy(_gameplay.get());
}

void StackManager::DestroyGamePlay() {
    eng::Object* top = PeekWindow();
    if (named(top, "GamePlay")) {
        RemoveScreen(top);
        PopWindow();
    }
}

void StackManager::RestartGamePlay() {
    eng::Object* top = PeekWindow();
    if (!top) return;
    if (named(top, "GameOver") || named(top, "Paused")) RemoveScreen(top);
    PopWindow();
    if (eng::Object* now = PeekWindow()) scene().Destroy(now);
    Invoke("LoadGamePlay", 0.1f, [this] { LoadGamePlay(); });
}

std::vector<std::string> StackManager::ScreenNames() const {
    std::vector<std::string> out;
    for (auto it = WindowStack.rbegin(); it != WindowStack.rend(); ++it)
        if (eng::Object* o = it->get()) out.push_back(o->name());
    return out;
}

// The back key. A shown settings or rating popup is closed first, as its close button
// does, and nothing else happens: the screen under it keeps its own back action for the
// next press. (Mended: on "GameOver" the back key ran the screen's Home and left the
// settings popup over the selection screen, still marked as opened from the game-over
// screen; its QUIT then emptied the stack.) Otherwise, by the name of the live top screen:
//   "SelectMode"             the selection screen's rule: quit unless the quest popup is open
//   "GamePlay", "GamePlay8"  what the pause button does (with its guards). Mended: the
//                            Time and Blast screen no longer falls to the generic step,
//                            which removed the play screen.
//   "Paused"                 what the pause screen's Close does
//   "GameOver"               what the game-over screen's Home does (the game is discarded)
//   anything else            the stack's back action
//
// The back key closes the gate without asking it: a tap on Home 0.1 s after the key
// opened the pause screen is refused, while a second back key 0.1 s after the first
// acts (it closes the pause screen it opened).
bool StackManager::OnBackKey() {
    StackManager* sm = instance;
    if (!sm) return false;
    if (InputManager::instance) InputManager::instance->DisableTouchForDelay(0.25f);
    if (closeShownPopup && closeShownPopup()) return true;
    eng::Object* top = nullptr;
    for (auto it = sm->WindowStack.rbegin(); it != sm->WindowStack.rend() && !top; ++it) top = it->get();
    bool (*rule)(eng::Object&) = nullptr;
    if (named(top, "SelectMode")) rule = backOnSelectMode;
    else if (named(top, "GamePlay") || named(top, "GamePlay8")) rule = backOnGamePlay;
    else if (named(top, "Paused")) rule = backOnPaused;
    else if (named(top, "GameOver")) rule = backOnGameOver;
    if (rule && rule(*top)) return true;
    // The selection screen and the Time / Blast play screen have no generic step: without
    // their rule the key does nothing there.
    if (named(top, "SelectMode") || named(top, "GamePlay8")) return true;
    sm->OnBackButtonPressed();
    return true;
}
