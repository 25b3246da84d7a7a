// Without the network library and the download service beside the program: every transfer fails
// at once.

#include <gtest/gtest.h>

#include <mutex>

#include "common/base/module.h"
#include "common/com/apartment.h"
#include "marlet/core/codec.h"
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
    for (const wchar_t* name : {L"Sondrel.Dll", L"Haulder.exe"}) {
      const std::wstring file = base::ProgramFolder() + name;
      ASSERT_TRUE(MoveFileW(file.c_str(), (file + L".away").c_str())) << name;
    }
    test::WriteWholeFile(base::ProgramFolder() + L"Services.ini",
                         "[Services]\r\nCodecHost=127.0.0.1:1\r\n");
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

TEST_F(OfflineTest, ACodecDownloadWithoutTheServiceFailsAtOnce) {
  const com::Apartment apartment;
  EXPECT_EQ(CodecGetVersion(L"real"), -1);
  EXPECT_EQ(CodecCreateTask(L"real"), 1);
  int progress = 0;
  EXPECT_EQ(CodecGetProgress(&progress), -1);
  EXPECT_EQ(progress, -1);
  EXPECT_EQ(CodecCancelTask(), 0) << "no task was made";
}

}  // namespace
}  // namespace ovix::marlet
