// The close handler of the help screens ("Help-Classic", "Help-TimeMode",
// "Help-Bomb-Mode"). Closing resumes play; in Time mode it also gives the countdown its
// 60 seconds (through a hook: the countdown is a rule above the shell). Each help screen
// tells the play controller when it goes, and the event trace when it comes and goes
// (`help show NAME`, `help close NAME`). Depends on the stack, the play controller and
// the audio.
#pragma once
#include "engine/scene.hpp"

class HelpPopup : public eng::Component {
public:
    void OnCloseButtonPressed();
    void Start() override;
    void OnDestroy() override;
    // Resumes the Time-mode countdown; in Time mode also shows the timer and adds the
    // full minute.
    static void onResumeCountdown(bool timeMode);
};
