#pragma once

#include <optional>
#include <string>

namespace ovix::player {

// The last number of the program's file version; 0 without a version block.
int ProgramBuild(const std::wstring& path);
// Starts the crash reporter. Its module stays loaded for the life of the process.
bool InitializeBugReport(const char* command_line);

}  // namespace ovix::player
