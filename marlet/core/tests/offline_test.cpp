// Without the network library beside the program: every transfer fails at once.

#include <gtest/gtest.h>

#include <mutex>

#include "common/base/module.h"
#include "marlet/core/http_get.h"
#include "marlet/core/net_session.h"
#include "marlet/core/serial_download.h"
#include "tests/support/files.h"
#include "tests/support/wait.h"

namespace ovix::marlet {
namespace {

class OfflineTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::wstring library = base::ProgramFolder() + L"Sondrel.Dll";
    ASSERT_TRUE(MoveFileW(library.c_str(), (library + L".away").c_str()));
  }
};

TEST_F(OfflineTest, TheSerialDownloaderReportsNoSessionForEveryTask) {
  const test::TemporaryFolder folder;
  static std::mutex mutex;
  static std::vector<int> results;
  const auto on_finished = [](void*, const wchar_t*, const wchar_t*, const wchar_t*, int result) {
    const std::lock_guard lock(mutex);
    results.push_back(result);
  };
  CSerialDownload downloader;
  downloader.AddTask(nullptr, L"a", L"http://127.0.0.1:1/a.ini", folder.path(), on_finished);
  downloader.AddTask(nullptr, L"b", L"http://127.0.0.1:1/b.ini", folder.path(), on_finished);
  ASSERT_TRUE(test::WaitUntil([&] {
    const std::lock_guard lock(mutex);
    return results.size() == 2;
  }));
  EXPECT_EQ(results, (std::vector<int>{kDownloadNoSession, kDownloadNoSession}));
  EXPECT_FALSE(NetLibraryInstance().loaded());
}

TEST_F(OfflineTest, TheGetterDoesNotStart) {
  const test::TemporaryFolder folder;
  HttpGet getter;
  EXPECT_EQ(getter.Start(), 0);
  EXPECT_EQ(getter.InternetDownload(L"http://127.0.0.1:1/vcodec.ini", folder / L"vcodec.ini"),
            kDownloadNoSession);
}

}  // namespace
}  // namespace ovix::marlet
