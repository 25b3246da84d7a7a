#pragma once

#include <string>

namespace ovix::player {

// Starts `command_line`, with its window hidden when `hidden`, and waits for it to end when
// `wait`, without a time-out. False when the process cannot be made.
bool RunProcess(std::wstring command_line, bool hidden, bool wait);

}  // namespace ovix::player
