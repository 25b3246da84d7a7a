#include "player/app/bug_report.h"

#include <windows.h>

#include "common/base/format.h"
#include "common/base/module.h"
#include "common/base/text.h"
#include "common/interfaces/tessarn.h"
#include "player/app/file_facts.h"

namespace ovix::player {

bool InitializeBugReport(const char* command_line) {
  HMODULE module = LoadLibraryW(L"Tessarn.dll");
  if (!module) return false;
  decltype(&InitBugReport) init = nullptr;
  decltype(&SetBugShowMode) show_mode = nullptr;
  if (!base::BindExport(module, "InitBugReport", init) ||
      !base::BindExport(module, "SetBugShowMode", show_mode))
    return false;
  const std::wstring path = base::ModulePath(nullptr);
  const auto version = FileVersionString(path);
  if (!version) return false;
  const std::wstring line = base::ToWide(command_line ? command_line : "");
  if (!init(L"OVIX", version->c_str(), path.c_str(), line.c_str())) return false;
  show_mode(0);
  return true;
}

int ProgramBuild(const std::wstring& path) {
  const auto version = FileVersionString(path);
  if (!version) return 0;
  return _wtoi(version->c_str() + version->rfind(L'.') + 1);
}

}  // namespace ovix::player
