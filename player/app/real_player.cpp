#include "player/app/real_player.h"

#include <windows.h>

#include <cwchar>

#include "common/base/file.h"
#include "common/base/registry.h"
#include "player/app/file_facts.h"

namespace ovix::player {

int32_t PackRealPlayerVersion(const std::wstring& version) {
  int numbers[3] = {};
  swscanf(version.c_str(), L"%d.%d.%d.", &numbers[0], &numbers[1], &numbers[2]);
  return int32_t(uint32_t(numbers[0]) << 24 | uint32_t(numbers[1]) << 16 |
                 uint32_t(numbers[2]) << 8);
}

int32_t GetRealPlayerVersion() {
  // The folder is read as the program always read it: at most 259 characters.
  constexpr size_t kLongestFolder = MAX_PATH - 1;
  const auto key =
      base::RegistryKey::Open(HKEY_CLASSES_ROOT, L"Software\\RealNetworks\\Preferences\\DT_Common");
  std::wstring folder = key.ReadString(nullptr).value_or(L"");
  if (folder.empty() || folder.size() > kLongestFolder) return 0;
  if (folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
  const std::wstring library = folder + L"pnen3260.dll";
  if (!base::FileExists(library)) return 0;
  const auto version = FileVersionString(library);
  return version ? PackRealPlayerVersion(*version) : 0;
}

}  // namespace ovix::player
