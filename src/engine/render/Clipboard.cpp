/*
 * Passes text to and from the system clipboard through SDL, asking first whether SDL's video
 * system is running, since SDL's clipboard depends on it.
 */
#include "engine/render/Clipboard.h"

#include <SDL.h>

#include "engine/core/Log.h"

namespace engine {

bool SetClipboardText(const std::string& text) {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || SDL_SetClipboardText(text.c_str()) != 0) {
    Log::Warning(std::string("clipboard: cannot copy: ") +
                 (SDL_WasInit(SDL_INIT_VIDEO) == 0 ? "no video system" : SDL_GetError()));
    return false;
  }
  return true;
}

std::string GetClipboardText() {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || !SDL_HasClipboardText()) return {};
  // SDL hands over a buffer that the caller must free, so it is copied first.
  char* t = SDL_GetClipboardText();
  std::string out = t ? t : "";
  SDL_free(t);
  return out;
}

}  // namespace engine
