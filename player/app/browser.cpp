#include "player/app/browser.h"

#include <windows.h>

#include <shellapi.h>

#include "common/base/registry.h"
#include "player/app/run_process.h"

namespace ovix::player {

std::wstring BrowserOfOpenCommand(std::wstring_view command) {
  if (command.starts_with(L'"')) {
    const size_t close = command.find(L'"', 1);
    return std::wstring(command.substr(1, close == std::wstring_view::npos ? close : close - 1));
  }
  // The blanks before the arguments are no part of the program's path.
  const std::wstring_view program = command.substr(0, command.find(L'"'));
  return std::wstring(program.substr(0, program.find_last_not_of(L" \t") + 1));
}

bool OpenUrlInBrowser(const std::wstring& url) {
  const auto key = base::RegistryKey::Open(HKEY_CLASSES_ROOT, L"http\\shell\\open\\command");
  const auto command = key ? key.ReadString(L"") : std::nullopt;
  if (command && !command->empty()) {
    if (RunProcess(L"\"" + BrowserOfOpenCommand(*command) + L"\" \"" + url + L"\"", false, false))
      return true;
  }
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", L"explorer.exe", url.c_str(), nullptr, SW_SHOWNORMAL));
  return result > 32;
}

}  // namespace ovix::player
