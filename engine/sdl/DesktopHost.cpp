#include "engine/sdl/DesktopHost.hpp"

#include <SDL2/SDL.h>

#include <string>

#include "engine/host.hpp"
#include "engine/log.hpp"

namespace eng::sdl {

void InstallDesktopHostActions() {
    host::Actions a;
    a.share = [](const std::string& text) {
        if (SDL_SetClipboardText(text.c_str()) == 0) log::Info("share: the text is on the clipboard");
        else log::Error(std::string("share: cannot reach the clipboard (") + SDL_GetError() + ")");
    };
    // SDL hands the address to the desktop's opener as one argument, never to a shell.
    a.openUrl = [](const std::string& url) {
        if (SDL_OpenURL(url.c_str()) != 0) log::Error("cannot open " + url + " (" + SDL_GetError() + ")");
    };
    host::setActions(std::move(a));
}

}  // namespace eng::sdl
