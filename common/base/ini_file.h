#pragma once

#include <string>

namespace ovix::base {

// A private-profile file. Every call goes to the disk, and a change leaves the file old or new.
class IniFile {
 public:
  explicit IniFile(std::wstring path) : path_(std::move(path)) {}

  const std::wstring& path() const { return path_; }

  std::wstring GetString(const wchar_t* section, const wchar_t* key,
                         const wchar_t* fallback = L"") const;
  int GetInt(const wchar_t* section, const wchar_t* key, int fallback) const;
  // Fails on a read-only file, which stays as it is.
  bool SetString(const wchar_t* section, const wchar_t* key, const std::wstring& value) const;

 private:
  std::wstring path_;
};

}  // namespace ovix::base
