#include "common/media/media_tags.h"

namespace ovix::media {

std::wstring Utf16Text(base::ByteSpan bytes, bool big_endian) {
  base::ByteReader reader(bytes);
  std::wstring text;
  while (reader.remaining() >= 2) {
    const auto unit = big_endian ? reader.ReadBigEndian<uint16_t>() : reader.Read<uint16_t>();
    if (unit == 0) break;
    text.push_back(static_cast<wchar_t>(unit));
  }
  return text;
}

std::wstring Utf8Text(base::ByteSpan bytes) {
  std::wstring text;
  size_t i = 0;
  const auto continuation = [&](size_t at) {
    return at < bytes.size() && (bytes[at] & 0xC0) == 0x80;
  };
  while (i < bytes.size() && bytes[i] != 0) {
    const uint8_t lead = bytes[i];
    uint32_t code = 0xFFFD;
    size_t length = 1;
    if (lead < 0x80) {
      code = lead;
    } else if ((lead & 0xE0) == 0xC0 && continuation(i + 1)) {
      code = (lead & 0x1Fu) << 6 | (bytes[i + 1] & 0x3Fu);
      length = 2;
    } else if ((lead & 0xF0) == 0xE0 && continuation(i + 1) && continuation(i + 2)) {
      code = (lead & 0x0Fu) << 12 | (bytes[i + 1] & 0x3Fu) << 6 | (bytes[i + 2] & 0x3Fu);
      length = 3;
    } else if ((lead & 0xF8) == 0xF0 && continuation(i + 1) && continuation(i + 2) &&
               continuation(i + 3)) {
      code = (lead & 0x07u) << 18 | (bytes[i + 1] & 0x3Fu) << 12 | (bytes[i + 2] & 0x3Fu) << 6 |
             (bytes[i + 3] & 0x3Fu);
      length = 4;
    }
    if (code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) code = 0xFFFD;
    if (code >= 0x10000) {
      code -= 0x10000;
      text.push_back(static_cast<wchar_t>(0xD800 + (code >> 10)));
      text.push_back(static_cast<wchar_t>(0xDC00 + (code & 0x3FF)));
    } else {
      text.push_back(static_cast<wchar_t>(code));
    }
    i += length;
  }
  return text;
}

std::optional<std::wstring> TagValue(std::wstring text) {
  while (!text.empty() && (text.back() == L' ' || text.back() == L'\0')) text.pop_back();
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace ovix::media
