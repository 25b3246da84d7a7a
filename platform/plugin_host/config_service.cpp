#include "platform/plugin_host/config_service.h"

#include <cwchar>

#include "common/base/text.h"
#include "common/com/guard.h"
#include "common/com_utility/tag_string.h"

namespace ovix::plugin_host {

using com_utility::ToTag;
using com_utility::ViewOf;
namespace {

// No setting can hold it, so it marks an absent key.
constexpr wchar_t kAbsent[] = L"\x1\x2\x3";

std::optional<int> ParseInt(const std::wstring& text) {
  const wchar_t* begin = text.c_str();
  wchar_t* end = nullptr;
  errno = 0;
  const long long value = std::wcstoll(begin, &end, 0);
  while (end && (*end == L' ' || *end == L'\t')) ++end;
  if (end == begin || *end != L'\0' || errno == ERANGE || value < INT_MIN || value > INT_MAX) {
    return std::nullopt;
  }
  return static_cast<int>(value);
}

}  // namespace

std::optional<std::wstring> ConfigService::Read(tagSTRING section, tagSTRING key) const {
  const std::wstring wide_section = base::ToWide(ViewOf(section));
  const std::wstring wide_key = base::ToWide(ViewOf(key));
  if (wide_section.empty() || wide_key.empty()) return std::nullopt;
  std::wstring value = file_.GetString(wide_section.c_str(), wide_key.c_str(), kAbsent);
  if (value == kAbsent) return std::nullopt;
  return value;
}

STDMETHODIMP ConfigService::GetInt(tagSTRING section, tagSTRING key, int* value) {
  if (!value) return E_POINTER;
  return com::Guard([&] {
    const auto text = Read(section, key);
    const auto number = text ? ParseInt(*text) : std::nullopt;
    if (!number) return E_FAIL;
    *value = *number;
    return S_OK;
  });
}

STDMETHODIMP ConfigService::GetBool(tagSTRING section, tagSTRING key, int* value) {
  return GetInt(section, key, value);
}

STDMETHODIMP ConfigService::GetString(tagSTRING section, tagSTRING key, IStringSetter* value) {
  if (!value) return E_POINTER;
  return com::Guard([&] {
    const auto text = Read(section, key);
    if (!text) return E_FAIL;
    const std::string narrow = base::ToNarrow(*text);
    return value->SetString(ToTag(narrow));
  });
}

}  // namespace ovix::plugin_host
