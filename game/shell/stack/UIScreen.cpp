// Screens that put themselves on the stack when they are created.
#include "game/shell/stack/UIScreen.hpp"

#include "game/shell/stack/StackManager.hpp"

void UIScreen::Awake() {
    scene().targetFrameRate = 60;
    init();
}

void UIScreen::init() {
    if (StackManager::instance) StackManager::instance->PushWindow(gameObject());
}
