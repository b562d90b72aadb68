// Functions the browser build takes from the page in place of Emscripten's own.
mergeInto(LibraryManager.library, {
  // The canvas is sized in device pixels by the game (see app/web/main.cpp): the
  // software renderer then draws every device pixel, so the picture stays crisp on
  // high-density screens while pointer positions stay in the same units.
  // (SDL's sound driver calls dynCall from its own JavaScript: kept in with this.)
  emscripten_get_device_pixel_ratio__deps: ['$dynCall'],
  emscripten_get_device_pixel_ratio: function() { return 1.0; },
});
