#pragma once
// Opening an external address (the store page) in the user's browser.
//
// Only addresses that pass IsWebAddress (WebRequest.h) are opened; anything else returns false
// and starts nothing. The opener (xdg-open) is started directly with the address as its single
// argument, no shell involved, and reaped in the background. In headless runs the address is
// only logged ("would open ..."); nothing is started.
#include <string>
#include <string_view>

namespace engine {

bool OpenURL(std::string_view url);

// The program that opens addresses (tests point it at a recorder). Default "xdg-open", looked up
// on PATH.
void SetUrlOpener(std::string program);

}  // namespace engine
