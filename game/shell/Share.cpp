// The shell's settings and sharing.
#include "game/shell/Share.hpp"

#include <cstdlib>

#include "engine/components.hpp"
#include "engine/host.hpp"
#include "engine/strings.hpp"
#include "engine/tween.hpp"
#include "game/shell/stack/MainLayers.hpp"

namespace ShellSettings {
namespace {
std::string env(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : fallback;
}
bool web(const std::string& url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }
}  // namespace

std::string AppName() { return "Block Puzzle"; }
std::string PackageId() { return "com.larkspur.corvid.blockpuzzle"; }
std::string StoreURL() { return env("BLOCKPUZZLE_STORE_URL", "https://play.google.com/store/apps/details?id=" + PackageId()); }
std::string PrivacyURL() { return env("BLOCKPUZZLE_PRIVACY_URL", "https://larkspur-corvid.example.com/privacy"); }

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

// A short notice over everything near the bottom of the screen, on real time (it also
// goes while the game stands still under a popup). A new one replaces the one on view.
void ShowNotice(const std::string& tag) {
    eng::Object* canvas = mainScene().canvas.get();
    if (!canvas) return;
    auto& sc = eng::Scene::current();
    if (eng::Object* old = canvas->Find("Notice")) sc.Destroy(old);
    eng::Object* plate = sc.Create("Notice", canvas);
    plate->setSize({760, 120});
    plate->setLocalPosition({0, -560});
    auto* img = plate->Add<eng::Image>();
    img->setColor({0.06f, 0.07f, 0.2f, 0.92f});
    img->cornerRadius = 40;
    img->raycastTarget = false;
    eng::Object* label = sc.Create("NoticeText", plate);
    label->setSize({720, 100});
    auto* t = label->Add<eng::Text>();
    t->fontSize = 48;
    t->setTag(tag);
    t->setColor({1, 1, 1, 1});
    eng::Ref<eng::Object> self(plate);
    eng::DOBlank(plate, kNoticeSeconds)->SetUpdate(true).OnComplete([self] {
        if (self) eng::Scene::current().Destroy(self.get());
    });
}
