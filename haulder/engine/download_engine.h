#pragma once

#include <windows.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "common/base/bytes.h"
#include "common/interfaces/dunmere.h"

namespace ovix::haulder {

// The one binding of the engine's functions: Dunmere.dll from this program's folder, with a
// pointer for each of its names.
class DownloadEngineTable {
 public:
  // `Call(engine, start_task)(handle)`: the function by its name, with its signature.
  template <class Function>
  Function* Get(dunmere::Name name) const {
    return reinterpret_cast<Function*>(functions_[static_cast<size_t>(name)]);
  }

  // Binds the library of `path`. A missing name is shown once in a message box, and the binding
  // fails.
  bool Bind(const std::wstring& path);
  // For a table that a test fills by hand.
  void Set(dunmere::Name name, void* function) { functions_[static_cast<size_t>(name)] = function; }

 private:
  std::array<void*, static_cast<size_t>(dunmere::Name::kCount)> functions_{};
};

// Null when the engine is missing or lacks a function; the first failure is final for the run.
const DownloadEngineTable* GetDownloadEngine();

#define OVIX_ENGINE(engine, name) \
  (engine).Get<::ovix::dunmere::fn::name>(::ovix::dunmere::Name::name)

// The engine's text: narrow, in the ANSI code page, with its byte length.
class EngineText {
 public:
  explicit EngineText(std::wstring_view text);
  const char* data() const { return text_.c_str(); }
  int32_t size() const { return static_cast<int32_t>(text_.size()); }

 private:
  std::string text_;
};

// A text that the engine wrote into a buffer, as UTF-16 cut to `capacity` units with its
// terminator. Nothing when it does not fit.
std::optional<std::wstring> WideFromEngine(std::string_view text, size_t capacity);

}  // namespace ovix::haulder

namespace ovix::haulder {

// The service's proxy record (two u32 numbers, then three texts of 256 UTF-16 units, 1544 bytes)
// in the engine's form: each number and text with its byte count, 788 bytes.
std::array<uint8_t, dunmere::kProxyRecordSize> ConvertProxyRecord(base::ByteSpan record);

}  // namespace ovix::haulder
