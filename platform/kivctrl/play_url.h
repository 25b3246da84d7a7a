#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ovix::kivctrl {

// The http address that a catalogue item names, without blanks around it, or nothing when the
// control cannot download what it names.
std::optional<std::wstring> PlayUrlFor(std::wstring_view url);

inline constexpr wchar_t kNoPlayUrl[] = L"不是可以下载的 http 地址";

}  // namespace ovix::kivctrl
