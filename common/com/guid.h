#pragma once

#include <windows.h>

#include <objbase.h>

#include <string>

namespace ovix::com {

// In braces, as the registry has it.
inline std::wstring GuidText(REFGUID guid) {
  wchar_t text[39];
  StringFromGUID2(guid, text, std::size(text));
  return text;
}

}  // namespace ovix::com
