// Haulder.exe started from a program folder that refuses every write as a read-only disk does: it
// serves, without the configuration that it cannot open there, a download into a read-only folder
// fails while one elsewhere completes, and every file of the folder is left as it was.

#include <gtest/gtest.h>

#include <algorithm>

#include "common/base/file.h"
#include "common/base/module.h"
#include "common/com/apartment.h"
#include "common/com/variant.h"
#include "haulder/tests/service_client.h"
#include "tests/support/files.h"
#include "tests/support/http_server.h"
#include "tests/support/process.h"
#include "tests/support/wait.h"

namespace ovix::haulder::test {
namespace {

constexpr int32_t kCompleted = 11;
constexpr int32_t kFailed = 12;

TEST(ReadOnlyFolderTest, TheServiceServesAndKeepsEveryFile) {
  const com::Apartment apartment;
  ovix::test::HttpServer server;
  const std::string content = ovix::test::RandomBytes(1'000'000);
  server.Route("/update.pkg", {.body = content, .ranges = true});
  // A run that could write leaves the configuration and a downloads folder.
  const std::wstring folder = base::ProgramFolder() + L"downloads\\";
  ASSERT_TRUE(base::CreateFolders(folder));
  ASSERT_TRUE(StoreServerTimeOut(5));
  const auto before = ovix::test::FolderContents(base::ProgramFolder());
  ASSERT_TRUE(before.contains(L"PellcourtConfig.bin"));

  // The same folder, read-only. Clients reach the service that runs.
  const ovix::test::Process service(std::wstring(ovix::test::kReadOnlyProgramFolder) +
                                    L"Haulder.exe");
  ASSERT_TRUE(ovix::test::WaitUntil(ServiceRunning));
  {
    Client client;
    // What the configuration holds is read.
    EXPECT_EQ(ServerTimeOut(client), 5);
    // The value is taken, though it cannot be kept.
    EXPECT_EQ(client.manager->SetDownloadConfig(vrnDownloadCfg_ServerTimeOut,
                                                com::Variant::Integer(VT_I4, 9).get()),
              S_OK);

    const auto refused =
        client.CreateTask(server.Url(L"/update.pkg"),
                          std::wstring(ovix::test::kReadOnlyProgramFolder) + L"downloads\\");
    ASSERT_TRUE(refused);
    ASSERT_EQ(refused->Start(), S_OK);
    EXPECT_TRUE(ovix::test::WaitUntil([&] { return HasState(*client.sink, kFailed); }));

    const ovix::test::TemporaryFolder writable;
    client.sink->records.clear();
    const auto task = client.CreateTask(server.Url(L"/update.pkg"), writable.path());
    ASSERT_TRUE(task);
    ASSERT_EQ(task->Start(), S_OK);
    ASSERT_TRUE(ovix::test::WaitUntil([&] { return HasState(*client.sink, kCompleted); }));
    EXPECT_TRUE(ovix::test::ReadWholeFile(writable / L"update.pkg") == content);
  }
  // With its last client gone it ends by itself.
  EXPECT_EQ(service.WaitForExit(), 0u);

  const auto after = ovix::test::FolderContents(base::ProgramFolder());
  EXPECT_EQ(ovix::test::ChangedFiles(before, after), "");
}

}  // namespace
}  // namespace ovix::haulder::test
