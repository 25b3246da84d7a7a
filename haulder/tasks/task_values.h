#pragma once

#include <windows.h>

#include <oaidl.h>

#include <string_view>

#include "common/com/variant.h"

// Out values of the property getters and handlers: each clears what the caller's VARIANT held.
namespace ovix::haulder {

inline bool GiveValue(VARIANT& out, com::Variant value) {
  VariantClear(&out);
  out = value.Detach();
  return true;
}

// Booleans are 1 for true, as the service's clients expect, not VARIANT_TRUE.
inline bool GiveInteger(VARIANT& out, VARTYPE type, int64_t value) {
  return GiveValue(out, com::Variant::Integer(type, value));
}

inline bool GiveText(VARIANT& out, std::wstring_view text) {
  return GiveValue(out, com::Variant::Text(text));
}

}  // namespace ovix::haulder
