#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "common/base/module.h"
#include "tests/support/files.h"

// The values that the data center kept at the player's exit, as its saved-values file holds them.
namespace ovix::player::test {

// The fourth field of every record for `key`, in order.
inline std::vector<std::string> SavedValues(const std::string& text, int key) {
  const std::string head = "<" + std::to_string(key) + "> ";
  std::vector<std::string> found;
  for (size_t at = text.find(head); at != std::string::npos; at = text.find(head, at + 1)) {
    if (at != 0 && text[at - 1] != '\n') continue;
    const size_t end = text.find("\r\r\n", at);
    const size_t open = text.rfind(" <", end);
    found.push_back(text.substr(open + 2, end - open - 3));
  }
  return found;
}

// The last of them, or nothing.
inline std::optional<std::string> SavedValue(const std::string& text, int key) {
  std::vector<std::string> values = SavedValues(text, key);
  if (values.empty()) return std::nullopt;
  return values.back();
}

// The values file the data center wrote last: it alternates between two names.
inline std::string LatestSavedValues() {
  std::wstring latest;
  FILETIME newest{};
  for (const wchar_t* name : {L"LastStatic0.txt", L"LastStatic1.txt"}) {
    const std::wstring path = ovix::base::ProgramFolder() + name;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) continue;
    if (latest.empty() || CompareFileTime(&data.ftLastWriteTime, &newest) > 0) {
      latest = path;
      newest = data.ftLastWriteTime;
    }
  }
  return latest.empty() ? std::string() : ovix::test::ReadWholeFile(latest);
}

}  // namespace ovix::player::test
