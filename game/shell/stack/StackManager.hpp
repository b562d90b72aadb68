// The screen stack: opens full screens from their templates by name
// ("Prefabs/UIScreens/<name>"), keeps them last-in-first-out, takes them away again and
// decides by the name of the top screen what the back key means. Entries are weak
// references: a destroyed screen reads as an absent entry. One live instance (the main
// scene's); depends on the engine's scene and resources and on the input gate.
#pragma once
#include <string>
#include <vector>

#include "engine/scene.hpp"

class StackManager : public eng::Component {
public:
    static eng::Ref<StackManager> instance;          // the one live instance (main scene)
    std::vector<eng::Ref<eng::Object>> WindowStack;  // back() is the top; dead entries read as null
    eng::Ref<eng::Object> _gameplay;                 // found by tag "gameplay"
    eng::Ref<eng::Object> _setting;
    eng::Ref<eng::Object> parentOfScreens;  // where screens are spawned (the UI canvas)

    eng::Object* SpawnUIScreen(const std::string& name, bool doAddToStack);
    eng::Object* SpawnUIScreen88(const std::string& name, bool doAddToStack);
    void PushWindow(eng::Object* window);
    eng::Object* PopWindow();
    eng::Object* PeekWindow();
    void OnBackButtonPressed();
    void OnCloseButtonPressed();
    void LoadGamePlayFromModeSelection();
    void LoadGamePlayFromModeSelection88();
    void LoadGamePlay();
    void LoadGamePlay88();
    void CloseGameplay();
    void CloseGameplayPause();
    void CloseGameplay88();
    void DestroyGamePlay();
    void RestartGamePlay();
    std::vector<std::string> ScreenNames() const;  // live entries, top first

    // Takes a screen away for good: its closing animation when it has one, else destroys it.
    static void RemoveScreen(eng::Object* screen);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // The back key: closes a shown settings or rating popup, else goes by the name of
    // the live top screen.
    static bool OnBackKey();

    // What the screens above the stack do on the back key, set where the game is wired.
    // closeShownPopup: closes a shown settings or rating popup; true when one was shown.
    // The others return false when their screen has no such part, and the stack's own
    // back action runs instead.
    static bool (*closeShownPopup)();
    static bool (*backOnSelectMode)(eng::Object& screen);
    static bool (*backOnGamePlay)(eng::Object& screen);  // what the pause button does
    static bool (*backOnPaused)(eng::Object& screen);    // what the pause screen's Close does
    static bool (*backOnGameOver)(eng::Object& screen);  // what the game-over Home does

private:
    int backHandler_ = 0;
    eng::Object* spawn(const std::string& name, bool doAddToStack, bool hideSetting);
    void popAndDestroyTwo();
};
