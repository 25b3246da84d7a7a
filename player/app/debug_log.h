#pragma once

namespace ovix::player {

// Every line begins "OVIX: " and reaches the debugger only while the registry's Debug value is set.
void DebugLog(const char* format, ...);
bool DebugLogEnabled();
void ReadDebugFlag();

}  // namespace ovix::player
