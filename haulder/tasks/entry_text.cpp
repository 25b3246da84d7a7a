/*
 * Sorts the text of a task entry by its scheme prefix or its extension, and turns the Base64 part
 * of a link into text and back. Unwrapping goes in stages: the scheme is cut off, the wide text is
 * narrowed to bytes, the Base64 is decoded, the bytes are widened again, and then the frame
 * letters are taken off. A decoding stage that fails hands on an empty text, which has no frame
 * and so unwraps to nothing. The functions keep no state between calls.
 */
#include "haulder/tasks/entry_text.h"

#include <algorithm>
#include <cwctype>

#include "common/base/bytes.h"
#include "common/base/encoding.h"
#include "common/base/path.h"

namespace ovix::haulder {
namespace {

constexpr std::wstring_view kQuillonScheme = L"quillon://";
constexpr std::wstring_view kEd2kScheme = L"ed2k://";
// A longer text is dropped whole and comes back empty; it is not cut.
constexpr size_t kLongestDecodedText = 1023;
// Text 5 of the engine's URL record: a 32-bit length, then at most 1024 bytes.
constexpr size_t kNamePathOffset = 1044;
constexpr uint32_t kNamePathSize = 1024;

bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::towlower(text[i]) != std::towlower(prefix[i])) return false;
  return true;
}

bool EqualsNoCase(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() && StartsWithNoCase(a, b);
}

int Base64Index(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// The bytes of the Base64 text up to the first zero byte.
std::string DecodeBase64Bytes(std::string_view text) {
  std::string bytes;
  uint32_t group = 0;
  int filled = 0;
  for (const char c : text) {
    const int index = Base64Index(c);
    if (index < 0) break;
    group = group << 6 | static_cast<uint32_t>(index);
    if (++filled == 4) {
      bytes.push_back(static_cast<char>(group >> 16));
      bytes.push_back(static_cast<char>(group >> 8));
      bytes.push_back(static_cast<char>(group));
      group = 0;
      filled = 0;
    }
  }
  // Two or three characters left over hold one or two whole bytes; a single one holds just six
  // bits and is dropped. "QUE" leaves the group 66820, which shifted by 6 is 0x414100 and gives
  // the two bytes of "AA".
  if (filled > 1) {
    group <<= 6 * (4 - filled);
    for (int i = 0; i < filled - 1; ++i) bytes.push_back(static_cast<char>(group >> (16 - 8 * i)));
  }
  return bytes.substr(0, bytes.find('\0'));
}

}  // namespace

bool IsQuillonLink(std::wstring_view text) {
  return StartsWithNoCase(text, kQuillonScheme);
}

bool IsEd2kLink(std::wstring_view text) {
  return StartsWithNoCase(text, kEd2kScheme);
}

bool NamesTorrentFile(std::wstring_view text) {
  return EqualsNoCase(base::ExtensionOf(text), L".torrent");
}

std::optional<std::wstring> UnwrapQuillonLink(std::wstring_view link) {
  if (!IsQuillonLink(link)) return std::nullopt;
  const std::wstring text = DecodeBase64Text(link.substr(kQuillonScheme.size()));
  std::wstring_view decoded = text;
  if (!decoded.starts_with(L"AA")) return std::nullopt;
  decoded.remove_prefix(2);
  if (decoded.ends_with(L"ZZ")) return std::wstring(decoded.substr(0, decoded.size() - 2));
  // One character may follow the frame: "AAxZZ1" gives "x". The test above goes first, so "AAxZZZ"
  // gives "xZ".
  if (decoded.size() >= 3 && decoded.substr(decoded.size() - 3, 2) == L"ZZ")
    return std::wstring(decoded.substr(0, decoded.size() - 3));
  return std::nullopt;
}

std::wstring DecodeBase64Text(std::wstring_view text) {
  const std::string bytes = DecodeBase64Bytes(ToEntryBytes(text));
  if (bytes.empty()) return {};
  auto decoded = ReadEntryBytes(bytes);
  if (!decoded || decoded->size() > kLongestDecodedText) return {};
  return std::move(*decoded);
}

std::wstring EncodeBase64Text(std::wstring_view text) {
  // The alphabet is ASCII, which every ANSI code page reads as itself.
  const std::string encoded = base::Base64Encode(base::AsBytes(ToEntryBytes(text)));
  return std::wstring(encoded.begin(), encoded.end());
}

std::string_view UrlRecordNamePath(std::span<const uint8_t> record) {
  if (record.size() < kNamePathOffset) return {};
  base::ByteReader reader(record.subspan(kNamePathOffset));
  // The length stands before the text and is capped, so a stored 5000 asks for 1024 bytes.
  return reader.ReadText(std::min(reader.Read<uint32_t>(), kNamePathSize));
}

std::string_view EngineFileName(std::span<const char> buffer, int32_t length) {
  // A negative count gives an empty text, and a count past the buffer gives the whole buffer.
  return {buffer.data(), static_cast<size_t>(std::clamp<int64_t>(length, 0, buffer.size()))};
}

}  // namespace ovix::haulder
