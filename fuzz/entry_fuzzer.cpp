// Task entries, as a client hands them to the download service: UTF-16 text, two bytes to a unit.
// A wrapped link gives back the URL that was wrapped, and the names read out of an engine record
// lie inside it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/interfaces/dunmere.h"
#include "haulder/tasks/entry_text.h"

using namespace ovix;

namespace {

// Text that the code page keeps as it is, short enough to decode again.
bool Survives(std::wstring_view text, size_t room) {
  if (text.empty() || text.size() > room) return false;
  for (const wchar_t unit : text)
    if (unit <= 0 || unit >= 0x80) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::wstring text;
  for (size_t i = 0; i + 1 < size; i += 2)
    text.push_back(static_cast<wchar_t>(data[i] | data[i + 1] << 8));

  if (const auto inner = haulder::UnwrapQuillonLink(text)) {
    if (!haulder::IsQuillonLink(text) || inner->size() > 1021) std::abort();
  }
  haulder::IsEd2kLink(text);
  haulder::NamesTorrentFile(text);
  if (Survives(text, 1023) && haulder::DecodeBase64Text(haulder::EncodeBase64Text(text)) != text)
    std::abort();
  if (Survives(text, 1019)) {
    const std::wstring link = L"quillon://" + haulder::EncodeBase64Text(L"AA" + text + L"ZZ");
    if (haulder::UnwrapQuillonLink(link) != text) std::abort();
  }

  // The same bytes as the engine's URL record and as the name that it answered.
  std::vector<uint8_t> record(dunmere::kUrlRecordSize + 4);
  std::memcpy(record.data(), data, std::min(size, record.size()));
  const std::string_view path = haulder::UrlRecordNamePath(record);
  const auto* record_text = reinterpret_cast<const char*>(record.data());
  if (path.size() > 1024 || path.data() < record_text ||
      path.data() + path.size() > record_text + record.size())
    std::abort();
  int32_t length = 0;
  std::memcpy(&length, record.data(), sizeof length);
  const std::span<const char> buffer(record_text, 1024);
  const std::string_view name = haulder::EngineFileName(buffer, length);
  if (name.data() != buffer.data() || name.size() > buffer.size()) std::abort();
  return 0;
}
