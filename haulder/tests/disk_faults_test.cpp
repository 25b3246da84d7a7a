// Haulder.exe with its folder on a small disk of the sandbox's own. With no room left a download
// fails and the service lives, PellcourtConfig.bin keeps what it held, and with room again the task
// finishes. A read-only PellcourtConfig.bin is read and left as it was.

#include <gtest/gtest.h>

#include <algorithm>

#include "common/base/file.h"
#include "common/base/module.h"
#include "common/com/apartment.h"
#include "haulder/tests/service_client.h"
#include "tests/support/files.h"
#include "tests/support/http_server.h"
#include "tests/support/wait.h"

namespace ovix::haulder::test {
namespace {

TEST(DiskFaultsTest, AFullDiskFailsTheDownloadAndKeepsTheConfiguration) {
  const com::Apartment apartment;
  ovix::test::HttpServer server;
  const std::string content = ovix::test::RandomBytes(1'500'000);
  server.Route("/update.pkg", {.body = content, .ranges = true});
  const std::wstring folder = base::ProgramFolder() + L"downloads\\";
  ASSERT_TRUE(base::CreateFolders(folder));
  ASSERT_TRUE(StoreServerTimeOut(5));

  const std::wstring filler = base::ProgramFolder() + L"filler.bin";
  ASSERT_EQ(ovix::test::FillDisk(filler), static_cast<DWORD>(ERROR_DISK_FULL));
  {
    Client client;
    EXPECT_EQ(ServerTimeOut(client), 5);
    const auto task = client.CreateTask(server.Url(L"/update.pkg"), folder);
    ASSERT_TRUE(task);
    ASSERT_EQ(task->Start(), S_OK);
    EXPECT_TRUE(ovix::test::WaitUntil([&] { return HasState(*client.sink, 12); }));
    // A value that needs more room than there is.
    client.manager->SetDownloadConfig(vrnDownloadCfg_Language,
                                      com::Variant::Text(std::wstring(3000, L'x')).get());
    EXPECT_EQ(ServerTimeOut(client), 5);
  }
  ASSERT_TRUE(ovix::test::WaitUntil([] { return !ServiceRunning(); }));

  ASSERT_TRUE(DeleteFileW(filler.c_str()));
  Client client;
  EXPECT_EQ(ServerTimeOut(client), 5);
  const auto task = client.CreateTask(server.Url(L"/update.pkg"), folder);
  ASSERT_EQ(task->Start(), S_OK);
  ASSERT_TRUE(ovix::test::WaitUntil([&] { return HasState(*client.sink, 11); }));
  EXPECT_TRUE(ovix::test::ReadWholeFile(folder + L"update.pkg") == content);
}

TEST(DiskFaultsTest, AReadOnlyConfigurationAnswersWithItsValuesAndStays) {
  const com::Apartment apartment;
  const std::wstring path = base::ProgramFolder() + L"PellcourtConfig.bin";
  ASSERT_TRUE(StoreServerTimeOut(5));
  const std::string before = ovix::test::ReadWholeFile(path);
  ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
  {
    Client client;
    EXPECT_EQ(ServerTimeOut(client), 5);
    client.manager->SetDownloadConfig(vrnDownloadCfg_ServerTimeOut,
                                      com::Variant::Integer(VT_I4, 9).get());
  }
  ASSERT_TRUE(ovix::test::WaitUntil([] { return !ServiceRunning(); }));
  EXPECT_TRUE(ovix::test::ReadWholeFile(path) == before);
  ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL));
  Client client;
  EXPECT_EQ(ServerTimeOut(client), 5);
}

}  // namespace
}  // namespace ovix::haulder::test
