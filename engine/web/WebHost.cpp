#include "engine/web/WebHost.hpp"

#include <emscripten.h>

#include <string>

#include "engine/host.hpp"
#include "engine/log.hpp"

namespace eng::web {

namespace {
// clang-format off
EM_JS(void, bp_open_url, (const char* url), {
    const w = window.open(UTF8ToString(url), "_blank", "noopener,noreferrer");
    if (w) w.opener = null;
});
// clang-format on

// The share sheet takes the text when the browser has one; otherwise, or when the
// player closes it, the text goes to the clipboard.
// clang-format off
EM_JS(void, bp_share, (const char* text), {
    const t = UTF8ToString(text);
    const copy = () => {
        if (navigator.clipboard && navigator.clipboard.writeText)
            navigator.clipboard.writeText(t).catch(() => {});
    };
    if (Module.blockpuzzleShared) Module.blockpuzzleShared(t);
    if (navigator.share) navigator.share({text : t}).catch(copy);
    else copy();
});
// clang-format on
}  // namespace

void InstallWebHostActions() {
    host::Actions a;
    a.openUrl = [](const std::string& url) { bp_open_url(url.c_str()); };
    a.share = [](const std::string& text) {
        bp_share(text.c_str());
        log::Info("share: handed to the browser");
    };
    host::setActions(std::move(a));
}

}  // namespace eng::web
