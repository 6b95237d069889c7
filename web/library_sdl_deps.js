// Linked into flingbody.js (cmake/Web.cmake). SDL2's audio calls these two of Emscripten's
// JavaScript helpers, which Emscripten includes only when something asks for them (its own SDL2
// port asks on the command line; this is the same without the shell quoting of "$").
mergeInto(LibraryManager.library, {
  fb_sdl_deps__deps: ["$autoResumeAudioContext", "$dynCall"],
  fb_sdl_deps: function () {},
  // SDL sizes the canvas's drawing buffer as its size on the page times this ratio (at start and
  // on every resize): the page chooses it (boot.js, Module.fbPixelRatio), capped so that a phone
  // with a ratio of 3 does not draw three times the pixels of the game's 1920x1080 canvas.
  emscripten_get_device_pixel_ratio__sig: "d",
  emscripten_get_device_pixel_ratio: function () {
    if (Module["fbPixelRatio"]) return Module["fbPixelRatio"]();
    return (typeof devicePixelRatio == "number" && devicePixelRatio) || 1.0;
  },
});
