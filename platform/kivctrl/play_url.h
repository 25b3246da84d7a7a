#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ovix::kivctrl {

// The address that the player can play for a catalogue address, or nothing. This build has no
// catalogue service, so only what is already an http address plays.
std::optional<std::wstring> PlayUrlFor(std::wstring_view url);

inline constexpr wchar_t kNoPlayUrl[] = L"此版本只能播放 http 地址";

}  // namespace ovix::kivctrl
