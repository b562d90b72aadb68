// UIScreen: the base of screens that put themselves on the stack when they are created
// (the main screen is the one). MainScreen: the transient home screen, which opens the
// mode selection as soon as it is shown and removes itself. Depends on the stack and the
// input gate.
#pragma once
#include "engine/scene.hpp"

class UIScreen : public eng::Component {
public:
    void Awake() override;  // frame rate 60, then init()
    virtual void init();    // pushes the screen with PushWindow (never twice)
};
