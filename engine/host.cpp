/*
 * Keeps the device's state in file-level variables that the setters write and the getters read,
 * and hands outside actions to the callbacks given to setActions. Opening an address, sharing and
 * asking for Wi-Fi settings are recorded before the callback runs, so the records are kept even
 * with no callback set.
 */
#include "engine/host.hpp"

#include "engine/log.hpp"
#include "engine/trace.hpp"

namespace eng::host {
namespace {
Screen g_screen;
Screen g_requested;
int g_sleep = 0;
Reachability g_reach = Reachability::ViaLocalAreaNetwork;
bool g_quit = false;
Actions g_actions;
std::string g_lastUrl, g_lastShare;
int g_wifiAsked = 0;
}  // namespace

Screen screen() { return g_screen; }
void setScreen(Screen s) { g_screen = s; }
// Only the request is stored: screen() keeps its value until setScreen is called.
void SetResolution(int w, int h, bool) { g_requested = {w, h}; }
Screen requestedResolution() { return g_requested; }
void setSleepTimeout(int t) { g_sleep = t; }
int sleepTimeout() { return g_sleep; }
Reachability internetReachability() { return g_reach; }
void setReachability(Reachability r) { g_reach = r; }

bool OpenURL(const std::string& url) {
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) return false;
    g_lastUrl = url;
    eng::trace::Event("host", "open " + url);
    if (g_actions.openUrl) g_actions.openUrl(url);
    return true;
}
void ShareText(const std::string& text) {
    g_lastShare = text;
    if (g_actions.share) g_actions.share(text);
}
bool OpenWifiSettings() {
    ++g_wifiAsked;
    eng::trace::Event("host", "wifi");
    if (g_actions.wifiSettings) return g_actions.wifiSettings();
    log::Info("no Wi-Fi settings screen on this device");
    return false;
}
int wifiSettingsAsked() { return g_wifiAsked; }
void Quit() { g_quit = true; }
bool quitRequested() { return g_quit; }
void setActions(Actions a) { g_actions = std::move(a); }
const std::string& lastOpenedUrl() { return g_lastUrl; }
const std::string& lastSharedText() { return g_lastShare; }
// The actions from setActions stay installed; the other variables return to their starting values.
void Reset() {
    g_quit = false;
    g_lastUrl.clear();
    g_lastShare.clear();
    g_wifiAsked = 0;
    g_screen = {};
    g_requested = {};
    g_sleep = 0;
    g_reach = Reachability::ViaLocalAreaNetwork;
}
}  // namespace eng::host
