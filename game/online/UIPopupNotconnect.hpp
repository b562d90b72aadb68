// The no-network popup, shown instead of the leaderboard: it goes by itself as soon as the
// device reports a network again, and its Wi-Fi button opens the system's Wi-Fi settings
// through the host. Depends on engine/host.
#pragma once
#include "engine/scene.hpp"

class UIPopupNotconnect : public eng::Component {
public:
    UIPopupNotconnect() : eng::Component(true) {}
    void Update() override;
    void ClosePopupNotConnect();
    void SetConnect();
};
