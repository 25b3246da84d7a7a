#pragma once

#include <windows.h>

#include <shlobj.h>

#include <string>

#include "common/base/file.h"

namespace ovix::player::test {

// Empties Seekra's content cache, which every process of the machine shares, so that answers come
// from the server again.
inline void ClearContentCache() {
  wchar_t common[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES_COMMON, nullptr, 0, common);
  const std::wstring cache = std::wstring(common) + L"\\Quillon Network\\QuillonData\\";
  for (const auto& entry : ovix::base::ListFolder(cache, L"CIDCache*.xml")) {
    DeleteFileW((cache + entry.name).c_str());
  }
}

}  // namespace ovix::player::test
