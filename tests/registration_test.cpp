#include <gtest/gtest.h>

#include "common/base/format.h"
#include "common/base/module.h"
#include "common/base/registry.h"
#include "common/base/strings.h"
#include "tests/support/process.h"

namespace ovix {
namespace {

// The classes whose server is a binary of the program folder.
int ClassesServedFromProgramFolder() {
  const std::wstring folder = base::ToLowerAscii(base::ProgramFolder());
  const auto classes = base::RegistryKey::Open(HKEY_CLASSES_ROOT, L"CLSID");
  int count = 0;
  wchar_t name[64];
  for (DWORD i = 0;; ++i) {
    DWORD size = std::size(name);
    if (RegEnumKeyExW(classes.get(), i, name, &size, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      break;
    }
    for (const wchar_t* server : {L"InprocServer32", L"LocalServer32"}) {
      const auto key =
          base::RegistryKey::Open(classes.get(), base::Format(L"%s\\%s", name, server));
      const std::wstring path = base::ToLowerAscii(key.ReadString(nullptr).value_or(L""));
      count += path.starts_with(folder) || path.starts_with(L'"' + folder);
    }
  }
  return count;
}

std::optional<DWORD> RunRegistrationScript(const std::wstring& arguments) {
  wchar_t system[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  const test::Process script(
      base::Format(L"%s\\cmd.exe", system),
      base::Format(L"/c \"\"%sregister.cmd\" %s\"", base::ProgramFolder(), arguments));
  return script.WaitForExit();
}

TEST(RegistrationTest, TheScriptUnregistersEveryServerAndRegistersThemAgain) {
  const int registered = ClassesServedFromProgramFolder();
  ASSERT_GT(registered, 0);

  EXPECT_EQ(RunRegistrationScript(L"/u"), 0u);
  EXPECT_EQ(ClassesServedFromProgramFolder(), 0);

  EXPECT_EQ(RunRegistrationScript(L""), 0u);
  EXPECT_EQ(ClassesServedFromProgramFolder(), registered);
}

}  // namespace
}  // namespace ovix
