#pragma once
// The window's events into Input: mouse and touch as pointer events, keys, game controllers (their
// buttons as keys, the left stick as the stick), the window's focus; F11 and Alt+Return switch
// the window between full screen and windowed and reach the game as nothing.
union SDL_Event;

namespace engine {

class Display;

// Opens the game controllers already plugged in (later ones open as they arrive). A machine
// without controller support plays on without.
void OpenGameControllers();
void CloseGameControllers();
// One event; quit is set by a close of the window.
void HandleEvent(const SDL_Event& e, Display* display, bool& quit);
// Every waiting event.
void PumpEvents(Display* display, bool& quit);

}  // namespace engine
