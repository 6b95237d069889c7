// Linked into flingbody.js (cmake/Web.cmake): SDL2's audio calls these two of Emscripten's
// JavaScript helpers, which Emscripten includes only when something asks for them (its own SDL2
// port asks on the command line; this is the same without the shell quoting of "$").
mergeInto(LibraryManager.library, {
  fb_sdl_deps__deps: ["$autoResumeAudioContext", "$dynCall"],
  fb_sdl_deps: function () {},
});
