// The desktop's side of the host: sharing puts the text on the clipboard, and an address
// (already checked to be http or https) goes to the desktop's opener. Needs SDL's video
// to be up, as it is while a window is open.
#pragma once

namespace eng::sdl {
void InstallDesktopHostActions();
}  // namespace eng::sdl
