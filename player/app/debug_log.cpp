#include "player/app/debug_log.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>

#include "player/app/player_app.h"

namespace ovix::player {
namespace {

bool g_debug_log = false;

}  // namespace

void DebugLog(const char* format, ...) {
  if (!g_debug_log) return;
  va_list arguments;
  va_start(arguments, format);
  // Bounded, so that a long url cannot overrun the line.
  char line[1024];
  vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  OutputDebugStringA(line);
}

bool DebugLogEnabled() {
  return g_debug_log;
}

void ReadDebugFlag() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kProductKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  DWORD value = 0;
  DWORD size = sizeof value;
  DWORD type = 0;
  if (RegQueryValueExW(key, L"Debug", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
          ERROR_SUCCESS &&
      size == sizeof value)
    g_debug_log = value != 0;
  RegCloseKey(key);
}

}  // namespace ovix::player
