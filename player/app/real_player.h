#pragma once

#include <cstdint>
#include <string>

namespace ovix::player {

// The installed RealPlayer's version, from the file version of its core library in the folder that
// its preferences name: the first three numbers packed as first << 24 | second << 16 | third << 8.
// 0 when it is not installed.
int32_t GetRealPlayerVersion();

// "%d.%d.%d." of a file version text, packed as above; numbers that are not there count as 0.
int32_t PackRealPlayerVersion(const std::wstring& version);

}  // namespace ovix::player
