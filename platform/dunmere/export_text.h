#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "common/base/text.h"

// Text as the exports take and give it.
namespace ovix::dunmere {

inline constexpr int32_t kOk = 0;
inline constexpr int32_t kFailed = -1;
// The parse functions answer nonzero for success.
inline constexpr int32_t kParsed = 1;
inline constexpr int32_t kNotParsed = 0;

// A caller's text with its byte length; a negative length means a terminated text.
inline std::string_view TextOf(const char* text, int32_t length) {
  if (!text) return {};
  return length < 0 ? std::string_view(text) : std::string_view(text, static_cast<size_t>(length));
}

inline std::wstring WideOf(const char* text, int32_t length) {
  return base::ToWide(TextOf(text, length));
}

// Copies a text to a caller's buffer whose size in bytes `length` gives, and sets it to the count
// written. The text must fit with its terminator.
inline int32_t GiveText(std::string_view text, char* buffer, int32_t* length) {
  if (!buffer || !length || *length < 0 || text.size() + 1 > static_cast<size_t>(*length))
    return kFailed;
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = 0;
  *length = static_cast<int32_t>(text.size());
  return kOk;
}

}  // namespace ovix::dunmere
