#include "common/interfaces/fennick.h"

#include <gtest/gtest.h>

#include <thread>

#include "common/base/module.h"
#include "common/base/text.h"
#include "common/com/apartment.h"
#include "common/com/create.h"
#include "common/ui/window.h"
#include "tests/support/wait.h"

namespace ovix::fennick {
namespace {

com::Ptr<IFennick> LoadFennick() {
  return com::CreateObjectFromDll<IFennick>(base::ProgramFolder() + L"Taldrop\\Fennick.dll",
                                            CLSID_Fennick);
}

TEST(FennickTest, InitialisesAndItsSilentUpdateDoesNothing) {
  const auto fennick = LoadFennick();
  ASSERT_TRUE(fennick);
  LONG status = -1;
  EXPECT_EQ(fennick->Initialize(L"OVIX", L"C:\\Ovix\\Ovix.exe", &status), S_OK);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(fennick->Initialize(nullptr, nullptr, &status), E_POINTER);
  EXPECT_EQ(fennick->SilentUpdate(), S_FALSE);
}

TEST(FennickTest, ACheckTellsTheUserThatThereIsNoUpdateService) {
  std::thread checking([] {
    const com::Apartment apartment;
    const auto fennick = LoadFennick();
    if (!fennick) return;
    LONG status = 0;
    fennick->Initialize(L"OVIX", L"C:\\Ovix\\Ovix.exe", &status);
    fennick->CheckUpdate();
  });
  // The box is found before its texts are all in place, so its texts are read until they are.
  HWND dialog = nullptr;
  std::wstring text;
  EXPECT_TRUE(test::WaitUntil([&] {
    dialog = FindWindowW(L"#32770", nullptr);
    text.clear();
    for (HWND child = dialog ? GetWindow(dialog, GW_CHILD) : nullptr; child;
         child = GetWindow(child, GW_HWNDNEXT)) {
      text += ui::WindowText(child);
    }
    return text.find(L"没有更新服务") != std::wstring::npos;
  })) << "the box said: "
      << base::ToNarrow(text);
  PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  checking.join();
}

}  // namespace
}  // namespace ovix::fennick
