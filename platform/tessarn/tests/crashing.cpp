#include <windows.h>

#include "common/interfaces/tessarn.h"

int wmain() {
  const HMODULE library = LoadLibraryW(L"Tessarn.dll");
  auto* init = reinterpret_cast<decltype(&InitBugReport)>(
      reinterpret_cast<void*>(GetProcAddress(library, "InitBugReport")));
  auto* show = reinterpret_cast<decltype(&SetBugShowMode)>(
      reinterpret_cast<void*>(GetProcAddress(library, "SetBugShowMode")));
  if (!init || !show) return 2;
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (!init(L"OVIX", L"1.0.0.1", path, GetCommandLineW())) return 3;
  show(0);
  RaiseException(0xE0001234, EXCEPTION_NONCONTINUABLE, 0, nullptr);
  return 0;
}
