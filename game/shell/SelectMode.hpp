// The mode-selection screen: the three mode buttons (shown by the offered modes of
// GameInfo), the popup buttons (settings, rating, sharing) and the selection screen's rule
// for the back key (the app quits unless the quest popup is open). Depends on the stack,
// GameController / GameInfo, the profile, UIMain, the audio and sharing.
#pragma once
#include <vector>

#include "engine/scene.hpp"
#include "game/core/mode/GameMode.hpp"

class SelectMode : public eng::Component {
public:
    static eng::Ref<SelectMode> _instance;
    eng::Ref<eng::Object> mainContent;      // holds "btn-classic", "btn-timed", "btn-blast"
    eng::Ref<eng::Object> _poupNotConnect;  // no-internet popup (UIPopupNotconnect)
    bool _checkQuitHome = false;            // set by the quest popup while it is open
    std::vector<eng::Ref<eng::Object>> _MainScene;

    void SetUpModeSelection();
    void Start() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

    void OnClassicButtonPressed();
    void OnTimedButtonPressed();
    void OnBlastButtonPressed();
    void OnClosSelectMode();
    void ShowSetting();
    void ShowPoupQuest();
    void ShowPoupRate();
    void ShowPoupRanks();
    void Share();
    // The back key with this screen on top: quits at once unless the quest popup is open.
    void OnBackKey();

    // What a mode button does, for callers without a selection screen (the --mode flag):
    // the same steps, on whatever screen is in front.
    static void StartMode(GameMode mode);

private:
    void resetReviveOffers();
};
