/*
 * Polls the host's reachability on each update and deactivates its object on any answer but
 * NotReachable; a failed attempt to open the settings is only logged.
 */
#include "game/online/UIPopupNotconnect.hpp"

#include "engine/host.hpp"
#include "engine/log.hpp"

void UIPopupNotconnect::Update() {
    if (eng::host::internetReachability() != eng::host::Reachability::NotReachable) object().SetActive(false);
}

void UIPopupNotconnect::ClosePopupNotConnect() { object().SetActive(false); }

void UIPopupNotconnect::SetConnect() {
    if (!eng::host::OpenWifiSettings()) eng::log::Info("the Wi-Fi settings could not be opened");
}
