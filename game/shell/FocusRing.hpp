// The ring around the button (or cell) that has the keyboard's focus: on top of every
// screen, a little larger than what it marks, shown only while the keyboard was used
// last. It follows its object (a popup sliding in) while shown, and stays still, asking
// for no frames, while hidden. Depends on the engine's input (the focus).
#pragma once
#include "engine/components.hpp"

class FocusRing : public eng::Component {
public:
    FocusRing() : eng::Component(false) {}
    float padding = 22;  // layout units around the focused object
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void follow();
};
