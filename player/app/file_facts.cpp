#include "player/app/file_facts.h"

#include <windows.h>

#include "common/base/file.h"
#include "common/base/format.h"

namespace ovix::player {

int64_t FileSize64(const std::wstring& path) {
  return int64_t(base::FileSize(path).value_or(0));
}

std::optional<std::wstring> FileVersionString(const std::wstring& path) {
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

}  // namespace ovix::player
