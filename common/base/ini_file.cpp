#include "common/base/ini_file.h"

#include <windows.h>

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

bool IniFile::SetString(const wchar_t* section, const wchar_t* key,
                        const std::wstring& value) const {
  return WritePrivateProfileStringW(section, key, value.c_str(), path_.c_str());
}

}  // namespace ovix::base
