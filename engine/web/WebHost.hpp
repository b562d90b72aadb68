// The browser's side of eng::host: an address opens in a new tab (the page's opener is
// cut), shared text goes to the browser's share sheet where there is one, otherwise to
// the clipboard. Limits: main thread only. Depends on: engine/host, Emscripten.
#pragma once

namespace eng::web {
void InstallWebHostActions();
}  // namespace eng::web
