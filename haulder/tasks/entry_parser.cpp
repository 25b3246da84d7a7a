#include "haulder/tasks/entry_parser.h"

#include "common/base/encoding.h"
#include "common/base/text.h"
#include "common/com/variant.h"
#include "haulder/engine/seed_info.h"

namespace ovix::haulder {
namespace {

constexpr int32_t kFileNameCapacity = 512;

}  // namespace

std::string ToEntryBytes(std::wstring_view text) {
  return base::ToNarrow(text);
}

std::optional<std::wstring> ReadEntryBytes(std::string_view bytes) {
  if (bytes.empty()) return std::wstring();
  const auto size = static_cast<int>(bytes.size());
  UINT code_page = CP_ACP;
  int units = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (units <= 0 && GetLastError() == ERROR_NO_UNICODE_TRANSLATION) {
    code_page = CP_UTF8;
    units = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  }
  if (units <= 0) return std::nullopt;
  std::wstring text(static_cast<size_t>(units), L'\0');
  MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), size, text.data(), units);
  return text;
}

TaskEntryParser::TaskEntryParser(const VARIANT& entry, const DownloadEngineTable* engine) {
  Parse(entry, engine);
}

void TaskEntryParser::Parse(const VARIANT& entry, const DownloadEngineTable* engine) {
  const auto text = com::TextOf(entry);
  if (!text) return;
  entry_text = *text;
  if (IsQuillonLink(entry_text)) {
    auto inner = UnwrapQuillonLink(entry_text);
    if (!inner) return;
    is_quillon_link = true;
    inner_url = std::move(*inner);
  }
  const std::wstring& tested = url();
  if (!engine || tested.empty()) return;
  if (IsEd2kLink(tested)) {
    const auto link = ParseEd2kLink(*engine, tested);
    if (!link) return;
    file_size = link->file_size;
    file_name = link->file_name;
    hash_text = base::ToWide(base::ToHex(link->hash));
    entry_type = vrnTaskType_EMule;
    return;
  }
  uint8_t record[dunmere::kUrlRecordSize + 4] = {};
  const EngineText engine_url(tested);
  if (OVIX_ENGINE(*engine, parse_url)(engine_url.data(), engine_url.size(), record)) {
    entry_type = vrnTaskType_Generic;
    const std::string_view path = UrlRecordNamePath(record);
    char name[kFileNameCapacity * 2 + 1] = {};
    int32_t name_length = kFileNameCapacity * 2;
    if (OVIX_ENGINE(*engine, parse_filename)(name, &name_length, path.data(),
                                             static_cast<int32_t>(path.size()))) {
      file_name = base::ToWide(EngineFileName(std::span(name, kFileNameCapacity * 2), name_length));
      if (file_name.empty()) file_name = L"index.htm";
    }
    return;
  }
  if (NamesTorrentFile(tested)) entry_type = vrnTaskType_BT;
}

}  // namespace ovix::haulder
