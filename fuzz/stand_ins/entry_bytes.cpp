// Natively there is no ANSI code page. This one is ASCII alone, so that a byte with the high bit
// set has no ANSI reading and the UTF-8 reading of a link's text is taken, as on a system whose
// code page refuses those bytes. UTF-8 is read strictly, and what lies beyond the first plane
// becomes two surrogate units, so that counts of units are those of UTF-16.
#include <cstdint>

#include "haulder/tasks/entry_text.h"

namespace ovix::haulder {

std::string ToEntryBytes(std::wstring_view text) {
  std::string bytes;
  for (const wchar_t unit : text) bytes.push_back(unit >= 0 && unit < 0x80 ? char(unit) : '?');
  return bytes;
}

std::optional<std::wstring> ReadEntryBytes(std::string_view bytes) {
  std::wstring text;
  for (size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<uint8_t>(bytes[i]);
    const size_t count = lead < 0x80                   ? 1
                         : lead >= 0xC2 && lead < 0xE0 ? 2
                         : lead >= 0xE0 && lead < 0xF0 ? 3
                         : lead >= 0xF0 && lead < 0xF5 ? 4
                                                       : 0;
    if (count == 0 || bytes.size() - i < count) return std::nullopt;
    uint32_t point = count == 1 ? lead : lead & (0x7F >> count);
    for (size_t k = 1; k < count; ++k) {
      const auto next = static_cast<uint8_t>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      point = point << 6 | (next & 0x3F);
    }
    constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < kLeast[count] || point > 0x10FFFF || (point >= 0xD800 && point < 0xE000))
      return std::nullopt;
    if (point >= 0x10000) {
      text.push_back(static_cast<wchar_t>(0xD800 + ((point - 0x10000) >> 10)));
      text.push_back(static_cast<wchar_t>(0xDC00 + ((point - 0x10000) & 0x3FF)));
    } else {
      text.push_back(static_cast<wchar_t>(point));
    }
    i += count;
  }
  return text;
}

}  // namespace ovix::haulder
