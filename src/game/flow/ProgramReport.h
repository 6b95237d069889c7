#pragma once
// What the game tells the program (src/app/main.cpp) about itself: the events a headless demo run
// prints as they happen, so whoever runs it sees each strike, the attempt's end, the result, the
// coin balance and the level.
#include <string>
#include <vector>

inline std::vector<std::string> DemoReportedEvents() { return {"strike", "attempt_end", "result", "coins", "level"}; }
