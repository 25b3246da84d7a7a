#pragma once

#include <cstdint>
#include <optional>
#include <string>

// What the player reads off a file on disk.
namespace ovix::player {

// The size in bytes; 0 when the file cannot be opened for reading.
int64_t FileSize64(const std::wstring& path);

// The fixed part of the version block, "%d.%d.%d.%d"; nothing without a version block.
std::optional<std::wstring> FileVersionString(const std::wstring& path);

}  // namespace ovix::player
