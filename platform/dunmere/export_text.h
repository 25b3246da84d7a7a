#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "common/base/text.h"
#include "common/interfaces/dunmere.h"

// What the exports share: callers' texts in, fixed fields and callers' buffers out.
namespace ovix::dunmere {

// Each definition must match the signature that the service calls it by.
#define OVIX_CHECK_SIGNATURE(name) \
  static_assert(std::is_same_v<decltype(name), ::ovix::dunmere::fn::name>);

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

template <class T>
void Put(uint8_t* record, size_t offset, T value) {
  std::memcpy(record + offset, &value, sizeof(T));
}

// Writes a fixed field: a u32 byte count and the narrow text, terminated inside `size` bytes.
inline void PutCountedText(uint8_t* record, size_t offset, size_t size, std::string_view text) {
  text = base::CutText(text, size - 1);
  Put(record, offset, static_cast<uint32_t>(text.size()));
  std::memcpy(record + offset + 4, text.data(), text.size());
  record[offset + 4 + text.size()] = 0;
}

// A terminated text in a field of `size` bytes, cut by whole characters.
inline void PutText(uint8_t* record, size_t offset, size_t size, std::string_view text) {
  text = base::CutText(text, size - 1);
  std::memcpy(record + offset, text.data(), text.size());
  record[offset + text.size()] = 0;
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
