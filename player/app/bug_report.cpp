#include "player/app/bug_report.h"

#include <windows.h>

#include "common/base/format.h"
#include "common/base/module.h"
#include "common/base/text.h"
#include "common/interfaces/tessarn.h"

namespace ovix::player {

std::optional<std::wstring> ProgramVersion(const std::wstring& path) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) return std::nullopt;
  std::string block(size, '\0');
  if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return std::nullopt;
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &length) || !info)
    return std::nullopt;
  return base::Format(L"%d.%d.%d.%d", int(HIWORD(info->dwFileVersionMS)),
                      int(LOWORD(info->dwFileVersionMS)), int(HIWORD(info->dwFileVersionLS)),
                      int(LOWORD(info->dwFileVersionLS)));
}

bool InitializeBugReport(const char* command_line) {
  HMODULE module = LoadLibraryW(L"Tessarn.dll");
  if (!module) return false;
  decltype(&InitBugReport) init = nullptr;
  decltype(&SetBugShowMode) show_mode = nullptr;
  if (!base::BindExport(module, "InitBugReport", init) ||
      !base::BindExport(module, "SetBugShowMode", show_mode))
    return false;
  const std::wstring path = base::ModulePath(nullptr);
  const auto version = ProgramVersion(path);
  if (!version) return false;
  const std::wstring line = base::ToWide(command_line ? command_line : "");
  if (!init(L"OVIX", version->c_str(), path.c_str(), line.c_str())) return false;
  show_mode(0);
  return true;
}

int ProgramBuild(const std::wstring& path) {
  const auto version = ProgramVersion(path);
  if (!version) return 0;
  return _wtoi(version->c_str() + version->rfind(L'.') + 1);
}

}  // namespace ovix::player
