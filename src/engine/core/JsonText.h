#pragma once
// Parsing the JSON text of a content file. Every failure (bad syntax, bad UTF-8, a number too
// large for a double) is a ContentError naming the file and where in the document it happened:
//   "animations/X.controller.json: layers[0].states[2].speed: number too large (1e999)"
//   "scenes/Game.json: malformed JSON: parse error at line 3, column 5: ... (in objects[1].name)"
#include <string>
#include <string_view>

#include "engine/core/Content.h"

namespace engine {

Json ParseJsonText(std::string_view text, const std::string& shownName);

}  // namespace engine
