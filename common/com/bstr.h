#pragma once

#include <windows.h>

#include <oleauto.h>

#include <new>
#include <string>
#include <string_view>

#include "common/base/unique_resource.h"

namespace ovix::com {

// A borrowed BSTR's text; null is the empty string.
inline std::wstring_view BstrView(BSTR text) {
  return text ? std::wstring_view(text, SysStringLen(text)) : std::wstring_view();
}

class Bstr : public base::UniqueResource<BSTR, &SysFreeString> {
 public:
  Bstr() = default;
  explicit Bstr(std::wstring_view text) {
    reset(SysAllocStringLen(text.data(), static_cast<UINT>(text.size())));
    if (!get()) throw std::bad_alloc();
  }

  std::wstring_view view() const { return BstrView(get()); }
  std::wstring str() const { return std::wstring(view()); }
};

// Hands a copy of the text to a caller's out parameter.
inline HRESULT ReturnBstr(std::wstring_view text, BSTR* out) noexcept {
  if (!out) return E_POINTER;
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

}  // namespace ovix::com
