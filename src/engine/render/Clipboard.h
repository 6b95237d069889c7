#pragma once
// The system clipboard.
#include <string>

namespace engine {

// Puts text on the system clipboard; false (with a logged warning) where there is none, as in a
// headless run.
bool SetClipboardText(const std::string& text);
// The clipboard's text, empty when there is none.
std::string GetClipboardText();

}  // namespace engine
