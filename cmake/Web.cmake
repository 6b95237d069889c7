# The browser build (emcmake, driven by scripts/web.sh): the libraries that the desktop build takes
# from Debian's binary packages come from their Debian source packages, built with Emscripten into
# FB_WEB_PREFIX by scripts/web.sh. They are named here as the same targets the desktop build gets
# from pkg-config, so the modules' CMakeLists stay as they are.
set(FB_WEB_PREFIX "" CACHE PATH "Where scripts/web.sh installed the Emscripten builds of the libraries")
if(NOT EXISTS "${FB_WEB_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "The browser build's libraries are not in FB_WEB_PREFIX (${FB_WEB_PREFIX}): use scripts/web.sh")
endif()
set(FB_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(FB_BUILD_BENCH OFF CACHE BOOL "" FORCE)

function(_fb_web_lib name)
  cmake_parse_arguments(A "" "" "LIBS;INCLUDES;DEPS" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set(_libs "")
  foreach(l ${A_LIBS})
    list(APPEND _libs "${FB_WEB_PREFIX}/lib/${l}")
  endforeach()
  set(_inc "")
  foreach(i ${A_INCLUDES})
    list(APPEND _inc "${FB_WEB_PREFIX}/${i}")
  endforeach()
  set_target_properties(${name} PROPERTIES INTERFACE_LINK_LIBRARIES "${_libs};${A_DEPS}"
                                           INTERFACE_INCLUDE_DIRECTORIES "${_inc}")
endfunction()

_fb_web_lib(PkgConfig::SDL2 LIBS libSDL2.a INCLUDES include/SDL2)
_fb_web_lib(PkgConfig::SDL2_IMAGE LIBS libSDL2_image.a INCLUDES include/SDL2 DEPS PkgConfig::SDL2)
_fb_web_lib(PkgConfig::SDL2_TTF LIBS libSDL2_ttf.a libfreetype.a INCLUDES include/SDL2 include/freetype2 DEPS PkgConfig::SDL2)
_fb_web_lib(PkgConfig::SDL2_MIXER LIBS libSDL2_mixer.a INCLUDES include/SDL2 DEPS PkgConfig::SDL2)
_fb_web_lib(PkgConfig::SQLITE3 LIBS libsqlite3.a INCLUDES include)
_fb_web_lib(PkgConfig::SODIUM LIBS libsodium.a INCLUDES include)
# Web requests go through the browser's fetch (engine/services/WebRequest.cpp).
add_library(PkgConfig::CURL INTERFACE IMPORTED GLOBAL)
# nlohmann's header-only library, copied from Debian's package by scripts/web.sh (the system
# include folder must not reach the Emscripten compiler).
_fb_web_lib(nlohmann_json::nlohmann_json INCLUDES include/nlohmann-json)
add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)

# The game's content is packed at /content and the fonts at Debian's paths (scripts/web.sh).
set(FB_CONTENT_DIR "/content")
# Coroutines resume one another by tail call (symmetric transfer). Exceptions are WebAssembly's
# own: with Emscripten's JavaScript-based ones every call that may throw past a destructor goes out
# to JavaScript and back, a heavy cost in start-up and in every frame.
add_compile_options(-fwasm-exceptions -mtail-call -Wno-deprecated-experimental-coroutine)
add_link_options(-fwasm-exceptions -mtail-call)

# The game's page program: flingbody.js and flingbody.wasm, which the page (web/index.html)
# loads after the packed content (content.data, made by scripts/web.sh).
function(fb_web_executable target)
  target_link_options(${target} PRIVATE
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728 -sTOTAL_STACK=5242880
    -sFORCE_FILESYSTEM=1 -lidbfs.js -sEXIT_RUNTIME=0 -sENVIRONMENT=web
    -sEXPORTED_FUNCTIONS=_main,_malloc,_free
    -sEXPORTED_RUNTIME_METHODS=FS,IDBFS,callMain,UTF8ToString
    --js-library ${FB_SOURCE_DIR}/web/library_sdl_deps.js -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=fb_sdl_deps
    -sMIN_WEBGL_VERSION=1 -sMAX_WEBGL_VERSION=2)
endfunction()
