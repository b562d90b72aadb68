// The shell's settings and sharing.
#include "game/shell/Share.hpp"

#include <cstdlib>

#include "engine/host.hpp"
#include "engine/strings.hpp"
#include "game/shell/stack/MainLayers.hpp"

namespace ShellSettings {
namespace {
// An unset variable and one set to the empty string both give the fallback.
std::string env(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : fallback;
}
bool web(const std::string& url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }
}  // namespace

std::string AppName() { return "Block Puzzle"; }
std::string PackageId() { return "com.larkspur.corvid.blockpuzzle"; }
std::string StoreURL() {
    return env("BLOCKPUZZLE_STORE_URL", "https://play.google.com/store/apps/details?id=" + PackageId());
}
std::string PrivacyURL() { return env("BLOCKPUZZLE_PRIVACY_URL", "https://larkspur-corvid.example.com/privacy"); }

// The prefix test runs first, so a refused address never reaches the host; otherwise the host's
// own answer is returned.
bool OpenWebPage(const std::string& url) { return web(url) && eng::host::OpenURL(url); }
}  // namespace ShellSettings

ShareRequest MakeShareRequest() {
    return {ShellSettings::AppName(), ShellSettings::StoreURL(), eng::strings::Lookup("share.chooser")};
}

void ShareScore() {
    ShareRequest r = MakeShareRequest();
    eng::host::ShareText(r.subject + "\n" + r.text);
    ShowNotice("share.copied");
}
