// The close handler of the first-play help screen. Closing resumes play; in Time mode it
// also gives the countdown its 60 seconds (hooks until the countdown exists). Depends on
// the stack, the play controller and the audio.
#pragma once
#include "engine/scene.hpp"

class HelpPopup : public eng::Component {
public:
    void OnCloseButtonPressed();
    void OnDestroy() override;
    // Resumes the Time-mode countdown; empty until the countdown exists.
    static void (*onResumeCountdown)(bool timeMode);
};
