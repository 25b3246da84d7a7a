#include "player/app/run_process.h"

#include <windows.h>

#include "common/base/handle.h"

namespace ovix::player {

bool RunProcess(std::wstring command_line, bool hidden, bool wait) {
  STARTUPINFOW startup{.cb = sizeof startup};
  if (hidden) {
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
  }
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process))
    return false;
  const base::UniqueHandle thread(process.hThread);
  const base::UniqueHandle owned(process.hProcess);
  if (wait) WaitForSingleObject(owned.get(), INFINITE);
  return true;
}

}  // namespace ovix::player
