#include "haulder/tasks/entry_parser.h"

#include <algorithm>
#include <cwctype>

#include "common/base/encoding.h"
#include "common/base/path.h"
#include "common/base/text.h"
#include "common/com/variant.h"
#include "haulder/engine/seed_info.h"

namespace ovix::haulder {
namespace {

constexpr std::wstring_view kQuillonScheme = L"quillon://";
constexpr std::wstring_view kEd2kScheme = L"ed2k://";
constexpr size_t kLongestDecodedText = 1023;
constexpr int32_t kFileNameCapacity = 512;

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

// The text of a link's frame: "AA", the URL and "ZZ", perhaps with one more character after it.
std::optional<std::wstring> UnwrapFrame(std::wstring_view decoded) {
  if (!decoded.starts_with(L"AA")) return std::nullopt;
  decoded.remove_prefix(2);
  if (decoded.ends_with(L"ZZ")) return std::wstring(decoded.substr(0, decoded.size() - 2));
  if (decoded.size() >= 3 && decoded.substr(decoded.size() - 3, 2) == L"ZZ")
    return std::wstring(decoded.substr(0, decoded.size() - 3));
  return std::nullopt;
}

}  // namespace

std::wstring DecodeBase64Text(std::wstring_view text) {
  const std::string narrow = base::ToNarrow(text);
  std::string bytes;
  uint32_t group = 0;
  int filled = 0;
  for (const char c : narrow) {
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
  if (filled > 1) {
    group <<= 6 * (4 - filled);
    for (int i = 0; i < filled - 1; ++i) bytes.push_back(static_cast<char>(group >> (16 - 8 * i)));
  }
  bytes = bytes.substr(0, bytes.find('\0'));
  if (bytes.empty()) return {};
  const auto size = static_cast<int>(bytes.size());
  UINT code_page = CP_ACP;
  int units = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (units <= 0 && GetLastError() == ERROR_NO_UNICODE_TRANSLATION) {
    code_page = CP_UTF8;
    units = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  }
  if (units <= 0 || static_cast<size_t>(units) > kLongestDecodedText) return {};
  std::wstring decoded(static_cast<size_t>(units), L'\0');
  MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), size, decoded.data(), units);
  return decoded;
}

std::wstring EncodeBase64Text(std::wstring_view text) {
  return base::ToWide(base::Base64Encode(base::AsBytes(base::ToNarrow(text))));
}

TaskEntryParser::TaskEntryParser(const VARIANT& entry, const DownloadEngineTable* engine) {
  Parse(entry, engine);
}

void TaskEntryParser::Parse(const VARIANT& entry, const DownloadEngineTable* engine) {
  const auto text = com::TextOf(entry);
  if (!text) return;
  entry_text = *text;
  std::wstring tested = entry_text;
  if (StartsWithNoCase(tested, kQuillonScheme)) {
    const auto inner = UnwrapFrame(DecodeBase64Text(tested.substr(kQuillonScheme.size())));
    if (!inner) return;
    is_quillon_link = true;
    inner_url = *inner;
    tested = inner_url;
  }
  if (!engine || tested.empty()) return;
  if (StartsWithNoCase(tested, kEd2kScheme)) {
    const auto link = ParseEd2kLink(*engine, tested);
    if (!link) return;
    file_size = link->file_size;
    file_name = link->file_name;
    hash_text = base::ToWide(base::ToHex(link->hash));
    entry_type = vrnTaskType_EMule;
    return;
  }
  uint8_t record[dunmere::kUrlRecordSize + 4] = {};
  const EngineText url(tested);
  if (OVIX_ENGINE(*engine, parse_url)(url.data(), url.size(), record)) {
    entry_type = vrnTaskType_Generic;
    base::ByteReader reader(base::ByteSpan(record).subspan(1044));
    const auto length = std::min<uint32_t>(reader.Read<uint32_t>(), 1024);
    const std::string_view path = reader.ReadText(length);
    char name[kFileNameCapacity * 2 + 1] = {};
    int32_t name_length = kFileNameCapacity * 2;
    if (OVIX_ENGINE(*engine, parse_filename)(name, &name_length, path.data(),
                                             static_cast<int32_t>(path.size()))) {
      const auto cut = static_cast<size_t>(std::clamp(name_length, 0, kFileNameCapacity * 2));
      file_name = base::ToWide(std::string_view(name, cut));
      if (file_name.empty()) file_name = L"index.htm";
    }
    return;
  }
  if (EqualsNoCase(base::ExtensionOf(tested), L".torrent")) entry_type = vrnTaskType_BT;
}

}  // namespace ovix::haulder
