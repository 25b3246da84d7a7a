#include "common/base/ini_file.h"

#include <windows.h>

#include "common/base/file.h"
#include "common/base/format.h"

namespace ovix::base {

std::wstring IniFile::GetString(const wchar_t* section, const wchar_t* key,
                                const wchar_t* fallback) const {
  for (std::wstring value(256, L'\0');; value.resize(value.size() * 2)) {
    const DWORD length = GetPrivateProfileStringW(section, key, fallback, value.data(),
                                                  static_cast<DWORD>(value.size()), path_.c_str());
    if (length + 1 < value.size()) return value.substr(0, length);
  }
}

int IniFile::GetInt(const wchar_t* section, const wchar_t* key, int fallback) const {
  return static_cast<int>(GetPrivateProfileIntW(section, key, fallback, path_.c_str()));
}

namespace {
constexpr unsigned kQuietSeconds = 10;
}  // namespace

bool IniFile::SetString(const wchar_t* section, const wchar_t* key,
                        const std::wstring& value) const {
  // The system rewrites the whole file in place, so the change is made in a copy that takes the
  // file's place: a process that ends in the middle leaves the old file.
  const DWORD attributes = GetFileAttributesW(path_.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  const std::wstring copy = Format(L"%s.%lx.new", path_, GetCurrentThreadId());
  if (attributes != INVALID_FILE_ATTRIBUTES && !CopyFileW(path_.c_str(), copy.c_str(), FALSE))
    return false;
  if (WritePrivateProfileStringW(section, key, value.c_str(), copy.c_str()) &&
      MoveIntoPlace(copy, path_)) {
    // Another process's change may be in its copy at this moment, closed between the system's
    // writes; a copy that has been quiet for a while was left by a change that was cut short.
    RemoveLeftSiblings(path_, kQuietSeconds);
    return true;
  }
  const DWORD error = GetLastError();
  DeleteFileW(copy.c_str());
  SetLastError(error);
  return false;
}

}  // namespace ovix::base
