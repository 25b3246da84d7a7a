#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "common/base/unique_resource.h"

namespace ovix::base {

// The suite's own key under HKEY_LOCAL_MACHINE.
inline constexpr wchar_t kOvixRegistryKey[] = L"SOFTWARE\\Quillon Network\\Ovix";

// An open registry key. One that failed to open reads nothing and writes nothing. A null value name
// means the key's default value.
class RegistryKey {
 public:
  static RegistryKey Open(HKEY parent, const std::wstring& path, REGSAM access = KEY_READ);
  static RegistryKey Create(HKEY parent, const std::wstring& path);

  explicit operator bool() const { return static_cast<bool>(key_); }
  HKEY get() const { return key_.get(); }

  // Nothing when the value is missing or of another type.
  std::optional<std::wstring> ReadString(const wchar_t* name) const;
  std::optional<DWORD> ReadDword(const wchar_t* name) const;

  bool WriteString(const wchar_t* name, const std::wstring& value) const;
  bool WriteDword(const wchar_t* name, DWORD value) const;
  bool DeleteValue(const wchar_t* name) const;

 private:
  UniqueResource<HKEY, &RegCloseKey> key_;
};

}  // namespace ovix::base
