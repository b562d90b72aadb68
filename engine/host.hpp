// The device around the game: screen size, sleep timeout, network reachability, opening
// an address, sharing text, quitting. On desktop sharing puts the text on the clipboard
// and opening an address hands it to the desktop's opener (http and https only).
#pragma once
#include <functional>
#include <string>

namespace eng::host {

enum class Reachability { NotReachable, ViaCarrierDataNetwork, ViaLocalAreaNetwork };

struct Screen {
    int width = 1080, height = 1920;
};
Screen screen();
void setScreen(Screen s);
// Full-screen resolution request, remembered for the backend.
void SetResolution(int w, int h, bool fullScreen);
Screen requestedResolution();

enum : int { kNeverSleep = -1 };
void setSleepTimeout(int t);
int sleepTimeout();

Reachability internetReachability();
void setReachability(Reachability r);  // tests, and the desktop probe

// Returns false (and opens nothing) for anything but an http or https address.
bool OpenURL(const std::string& url);
void ShareText(const std::string& text);
// Opens the system's Wi-Fi settings screen ("android.settings.WIFI_SETTINGS" on a phone);
// false when the device has none (a failure is logged, never thrown).
bool OpenWifiSettings();
void Quit();
bool quitRequested();

// The desktop backend plugs the real actions in; the defaults only record.
struct Actions {
    std::function<void(const std::string&)> openUrl;
    std::function<void(const std::string&)> share;
    std::function<bool()> wifiSettings;
};
void setActions(Actions a);
const std::string& lastOpenedUrl();
const std::string& lastSharedText();
int wifiSettingsAsked();  // times OpenWifiSettings was called
void Reset();

}  // namespace eng::host
