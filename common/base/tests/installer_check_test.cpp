#include "common/base/installer_check.h"

#include <gtest/gtest.h>

#include "common/base/encoding.h"
#include "common/base/hash.h"
#include "common/base/module.h"
#include "tests/support/files.h"

namespace ovix::base {
namespace {

class InstallerCheckTest : public testing::Test {
 protected:
  void Vouch(std::string_view bytes) const {
    test::WriteWholeFile(ProgramFolder() + L"Services.ini",
                         "[Installers]\r\nds_codec1.0.exe=" +
                             ToHex(Hash(HashAlgorithm::kSha256, AsBytes(bytes))) + "\r\n");
  }

  const test::TemporaryFolder folder_;
  const std::wstring path_ = folder_ / L"ds_codec1.0.exe";
};

TEST_F(InstallerCheckTest, PassesOnlyTheBytesVouchedForAndHoldsThemUnchanged) {
  test::WriteWholeFile(path_, "MZ installer");
  struct Case {
    const char* vouched;
    const wchar_t* reason;
  };
  const Case cases[] = {
      {"MZ installer", L""},
      {"MZ other", L"its SHA-256 is not the one set for it"},
      {nullptr, L"no SHA-256 is set for it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vouched ? c.vouched : "none");
    if (c.vouched) {
      Vouch(c.vouched);
    } else {
      test::WriteWholeFile(ProgramFolder() + L"Services.ini", "[Installers]\r\n");
    }
    std::wstring reason;
    const auto checked = CheckedInstaller::Check(path_, reason);
    EXPECT_EQ(checked.has_value(), *c.reason == L'\0');
    EXPECT_EQ(reason, c.reason);
    if (!checked) continue;
    EXPECT_EQ(checked->path(), path_);
    // While it is held, nobody can write to it.
    EXPECT_FALSE(
        File::Open(path_, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING));
  }
  Vouch("MZ installer");
  ASSERT_TRUE(DeleteFileW(path_.c_str()));
  std::wstring reason;
  EXPECT_FALSE(CheckedInstaller::Check(path_, reason));
  EXPECT_EQ(reason, L"it cannot be read");
}

}  // namespace
}  // namespace ovix::base
