// A codec installer for the tests: it notes how it was started beside itself and records the
// codec's version where the player looks for it.
#include <windows.h>

#include <string>

#include "common/base/file.h"
#include "common/base/module.h"
#include "common/base/registry.h"
#include "common/base/text.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const std::string line = ovix::base::ToUtf8(GetCommandLineW());
  if (!ovix::base::SaveFile(ovix::base::ModulePath(nullptr) + L".ran", ovix::base::AsBytes(line)))
    return 1;
  const auto key =
      ovix::base::RegistryKey::Create(HKEY_LOCAL_MACHINE, ovix::base::kOvixRegistryKey);
  return key.WriteString(L"version_ds", L"5") ? 0 : 2;
}
