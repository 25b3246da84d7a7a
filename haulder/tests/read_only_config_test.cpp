// Haulder.exe with a PellcourtConfig.bin that was made read-only: it still answers with the values
// kept there, and the file stays as it was.

#include <gtest/gtest.h>

#include "common/base/module.h"
#include "common/com/apartment.h"
#include "haulder/tests/service_client.h"
#include "tests/support/files.h"
#include "tests/support/wait.h"

namespace ovix::haulder::test {
namespace {

std::optional<int64_t> Timeout(Client& client) {
  com::Variant value;
  if (FAILED(client.manager->GetDownloadConfig(vrnDownloadCfg_ServerTimeOut, value.put())))
    return std::nullopt;
  return com::IntegerOf(value.get());
}

TEST(ReadOnlyConfigTest, AnswersWithTheKeptValuesAndLeavesTheFile) {
  const com::Apartment apartment;
  const std::wstring path = base::ProgramFolder() + L"PellcourtConfig.bin";
  {
    Client client;
    ASSERT_EQ(client.manager->SetDownloadConfig(vrnDownloadCfg_ServerTimeOut,
                                                com::Variant::Integer(VT_I4, 5).get()),
              S_OK);
  }
  ASSERT_TRUE(ovix::test::WaitUntil([] { return !ServiceRunning(); }));
  const std::string before = ovix::test::ReadWholeFile(path);
  ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
  {
    Client client;
    EXPECT_EQ(Timeout(client), 5);
    client.manager->SetDownloadConfig(vrnDownloadCfg_ServerTimeOut,
                                      com::Variant::Integer(VT_I4, 9).get());
  }
  ASSERT_TRUE(ovix::test::WaitUntil([] { return !ServiceRunning(); }));
  EXPECT_TRUE(ovix::test::ReadWholeFile(path) == before);
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  Client client;
  EXPECT_EQ(Timeout(client), 5);
}

}  // namespace
}  // namespace ovix::haulder::test
