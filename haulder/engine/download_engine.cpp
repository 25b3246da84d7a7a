#include "haulder/engine/download_engine.h"

#include <cstring>
#include <memory>
#include <optional>

#include "common/base/module.h"
#include "common/base/text.h"

namespace ovix::haulder {

bool DownloadEngineTable::Bind(const std::wstring& path) {
  // Never freed: tasks of the engine run on its threads until the process ends.
  const HMODULE library = LoadLibraryW(path.c_str());
  if (!library) return false;
  for (size_t i = 0; i < functions_.size(); ++i) {
    functions_[i] = reinterpret_cast<void*>(GetProcAddress(library, dunmere::kNames[i]));
    if (!functions_[i]) {
      MessageBoxA(nullptr, dunmere::kNames[i], "NULL Function Pointer", MB_OK);
      return false;
    }
  }
  return true;
}

const DownloadEngineTable* GetDownloadEngine() {
  static const std::unique_ptr<DownloadEngineTable> table = [] {
    auto bound = std::make_unique<DownloadEngineTable>();
    // Only beside the program: a library of that name on the search path is not ours.
    const std::wstring path = base::ModuleFolder(nullptr) + L"Dunmere.dll";
    return bound->Bind(path) ? std::move(bound) : nullptr;
  }();
  return table.get();
}

EngineText::EngineText(std::wstring_view text) : text_(base::ToNarrow(text)) {}

std::optional<std::wstring> WideFromEngine(std::string_view text, size_t capacity) {
  std::wstring wide = base::ToWide(text);
  if (wide.size() + 1 > capacity) return std::nullopt;
  return wide;
}

}  // namespace ovix::haulder

namespace ovix::haulder {

std::array<uint8_t, dunmere::kProxyRecordSize> ConvertProxyRecord(base::ByteSpan record) {
  std::array<uint8_t, dunmere::kProxyRecordSize> engine_record{};
  base::ByteReader reader(record);
  const auto first = reader.Read<uint32_t>();
  const auto second = reader.Read<uint32_t>();
  std::string texts[3];
  for (std::string& text : texts) {
    const std::wstring wide = reader.ReadUtf16(256);
    text = base::ToNarrow(wide.substr(0, wide.find(L'\0')));
  }
  const auto put_number = [&](size_t offset, uint32_t value) {
    std::memcpy(engine_record.data() + offset, &value, 4);
  };
  const auto put_text = [&](size_t offset, const std::string& text) {
    const std::string_view cut = base::CutText(text, 255);
    put_number(offset, static_cast<uint32_t>(cut.size()));
    std::memcpy(engine_record.data() + offset + 4, cut.data(), cut.size());
  };
  put_number(0, first);
  put_text(4, texts[0]);
  put_number(264, second);
  put_text(268, texts[1]);
  put_text(528, texts[2]);
  return engine_record;
}

}  // namespace ovix::haulder
