#include "common/base/registry.h"

#include "common/base/text.h"

namespace ovix::base {

RegistryKey RegistryKey::Open(HKEY parent, const std::wstring& path, REGSAM access) {
  RegistryKey key;
  HKEY opened = nullptr;
  if (RegOpenKeyExW(parent, path.c_str(), 0, access, &opened) == ERROR_SUCCESS) {
    key.key_.reset(opened);
  }
  return key;
}

RegistryKey RegistryKey::Create(HKEY parent, const std::wstring& path) {
  RegistryKey key;
  HKEY created = nullptr;
  if (RegCreateKeyExW(parent, path.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &created,
                      nullptr) == ERROR_SUCCESS) {
    key.key_.reset(created);
  }
  return key;
}

std::optional<std::wstring> RegistryKey::ReadString(const wchar_t* name) const {
  const auto read = [&](void* buffer, DWORD* size) {
    return RegGetValueW(get(), nullptr, name, RRF_RT_REG_SZ, nullptr, buffer, size) ==
           ERROR_SUCCESS;
  };
  DWORD size = 0;
  if (!read(nullptr, &size)) return std::nullopt;
  std::wstring buffer(size / sizeof(wchar_t) + 1, L'\0');
  size = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
  if (!read(buffer.data(), &size)) return std::nullopt;
  return std::wstring(FieldText(buffer));
}

std::optional<DWORD> RegistryKey::ReadDword(const wchar_t* name) const {
  DWORD value = 0;
  DWORD size = sizeof value;
  if (RegGetValueW(get(), nullptr, name, RRF_RT_DWORD, nullptr, &value, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return value;
}

bool RegistryKey::WriteString(const wchar_t* name, const std::wstring& value) const {
  return RegSetValueExW(get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool RegistryKey::WriteDword(const wchar_t* name, DWORD value) const {
  return RegSetValueExW(get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                        sizeof value) == ERROR_SUCCESS;
}

bool RegistryKey::DeleteValue(const wchar_t* name) const {
  return RegDeleteValueW(get(), name) == ERROR_SUCCESS;
}

}  // namespace ovix::base
