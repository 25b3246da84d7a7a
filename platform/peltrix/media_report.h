#pragma once

#include <optional>
#include <string>

// What Peltrix tells of one media file.
namespace ovix::peltrix {

// Tag values longer than this are cut, by whole characters.
inline constexpr size_t kMaxValueLength = 255;

// The report of an MP3 or ASF file as wide text; nothing for another or a damaged one.
std::optional<std::wstring> DescribeMediaFile(const std::wstring& path);

}  // namespace ovix::peltrix
