#include "common/net/net_library.h"

#include <gtest/gtest.h>

#include "common/base/module.h"
#include "tests/support/files.h"

namespace ovix::net {
namespace {

// Puts a stand-in in the place of the program folder's network library.
void UseLibrary(const wchar_t* fixture) {
  const std::wstring target = base::ProgramFolder() + L"Sondrel.Dll";
  ASSERT_TRUE(CopyFileW(test::FixturePath(fixture).c_str(), target.c_str(), FALSE));
}

TEST(NetLibraryTest, BindsAllButTheOptionalNamesOrLetsTheLibraryGo) {
  {
    const NetLibrary real({});
    ASSERT_TRUE(real.loaded());
    EXPECT_TRUE(real.VrnNetOpen && real.VrnSktGetOpt && real.VrnUnZip);
  }
  UseLibrary(L"SondrelWithoutOptions.dll");
  {
    const NetLibrary without_options({"VrnSktGetOpt", "VrnSktSetOpt"});
    EXPECT_TRUE(without_options.loaded());
    EXPECT_TRUE(without_options.VrnNetOpen);
    EXPECT_FALSE(without_options.VrnSktGetOpt);
    const NetLibrary strict({});
    EXPECT_FALSE(strict.loaded());
    EXPECT_FALSE(strict.VrnNetOpen);
  }
  EXPECT_FALSE(GetModuleHandleW(L"Sondrel.Dll")) << "an incomplete library is freed";
}

}  // namespace
}  // namespace ovix::net
