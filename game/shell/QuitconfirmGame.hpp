// The "Quit-Confirm-Game" question: stay closes it, quit ends the app half a second
// later. Both buttons go through the input gate. Depends on the stack, GameController.
#pragma once
#include "engine/scene.hpp"

class QuitconfirmGame : public eng::Component {
public:
    void OnStayButtonPressed();
    void OnQuitButtonPressed();
};
