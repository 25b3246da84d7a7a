/*
 * Runs a CSerialDownload against a local HTTP server and a temporary folder, then checks the
 * results it reports, the files it leaves and the requests the server saw. The fixture hands
 * itself over as the owner of each task, so OnFinished can append to reports_ under mutex_ while
 * the test body waits in Reports. Results are looked up by content id, or by position where one
 * task has finished before the next is added.
 */
#include "marlet/core/serial_download.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "common/base/file.h"
#include "marlet/core/net_session.h"
#include "tests/support/files.h"
#include "tests/support/http_server.h"
#include "tests/support/wait.h"

namespace ovix::marlet {
namespace {

using namespace std::literals;
using Framing = test::HttpResponse::Framing;

struct Report {
  std::wstring content_id;
  std::wstring local_path;
  std::wstring url;
  int result;
};

class SerialDownloadTest : public testing::Test {
 protected:
  // Static, because the downloader calls it through a plain function pointer; `owner` is the
  // `this` that Add passed in. The lock keeps the append apart from a test thread reading
  // reports_.
  static void OnFinished(void* owner, const wchar_t* content_id, const wchar_t* local_path,
                         const wchar_t* url, int result) {
    auto* self = static_cast<SerialDownloadTest*>(owner);
    const std::lock_guard lock(self->mutex_);
    self->reports_.push_back({content_id, local_path, url, result});
  }

  void Add(const std::wstring& content_id, const std::wstring& url) {
    downloader_.AddTask(this, content_id, url, folder_.path(), OnFinished);
  }

  // Waits for that many reports.
  std::vector<Report> Reports(size_t count) {
    // The lock is taken anew for each look and dropped in between, so OnFinished can get in while
    // this waits.
    EXPECT_TRUE(test::WaitUntil([&] {
      const std::lock_guard lock(mutex_);
      return reports_.size() >= count;
    }));
    const std::lock_guard lock(mutex_);
    // A copy, so callers read it without the lock. It can hold more than `count` reports.
    return reports_;
  }

  test::HttpServer server_;
  const test::TemporaryFolder folder_;
  std::mutex mutex_;
  std::vector<Report> reports_;
  // Declared last and so destroyed first, while the mutex and vector that OnFinished uses still
  // exist.
  CSerialDownload downloader_;
};

TEST_F(SerialDownloadTest, DownloadsEachTaskOnceAndReportsItsResult) {
  const std::string list = "[update]\r\nversion=7\r\n中文\r\n";
  // Sent gzipped and in chunks, yet the file must equal the plain text, so both layers have to be
  // undone.
  server_.Route("/updates/list.ini", {.body = list, .framing = Framing::kChunked, .gzip = true});
  server_.Route("/updates/plain.txt", {.body = "plain"});
  // Sends 3000 of 9000 bytes, which must count as a failed read and not as a short file.
  server_.Route("/updates/cut.txt", {.body = std::string(9000, 'c'), .truncate_after = 3000});

  const std::wstring base = server_.Url(L"/updates/");
  Add(L"list", server_.Url(L"/updates/list.ini"));
  const std::vector<Report> first = Reports(1);
  EXPECT_EQ(first[0].content_id, L"list");
  EXPECT_EQ(first[0].result, kDownloadSucceeded);
  EXPECT_EQ(first[0].local_path, folder_ / L"list.ini");
  EXPECT_EQ(test::ReadWholeFile(folder_ / L"list.ini"), list);

  std::wstring capital = base + L"plain.txt";
  capital.replace(0, 4, L"HTTP");
  Add(L"plain", capital);
  Add(L"missing", base + L"missing.txt");
  Add(L"cut", base + L"cut.txt");
  Add(L"ftp", L"ftp://127.0.0.1/updates/other.txt");
  const std::vector<Report> reports = Reports(5);
  std::map<std::wstring, Report> by_id;
  for (const Report& report : reports) by_id.emplace(report.content_id, report);
  // emplace keeps the first report of an id, so a task reported twice among the five would leave
  // fewer than five keys.
  ASSERT_EQ(by_id.size(), 5u) << "each task is tried once";
  EXPECT_EQ(by_id.at(L"plain").result, kDownloadSucceeded);
  EXPECT_EQ(by_id.at(L"missing").result, kDownloadBadStatus);
  EXPECT_EQ(by_id.at(L"cut").result, kDownloadReadFailed);
  EXPECT_EQ(by_id.at(L"ftp").result, kDownloadOpenFailed);
  EXPECT_EQ(by_id.at(L"ftp").local_path, L"");

  std::vector<std::wstring> files;
  for (const base::FolderEntry& entry : base::ListFolder(folder_.path()))
    files.push_back(entry.name);
  EXPECT_EQ(files, (std::vector<std::wstring>{L"list.ini", L"plain.txt"}));
  // list, plain, missing and cut; the ftp task fails without reaching the server.
  EXPECT_EQ(server_.requests().size(), 4u);
}

TEST_F(SerialDownloadTest, QueuesOnlyUrlsThatEndInABareFileName) {
  for (const wchar_t* url : {L"no-slash", L"http://host/folder/", L"http://host/a\\..\\b",
                             L"http://host/c:x", L"http://host/.."}) {
    Add(L"bad", url);
  }
  // No route serves this, but a report with any result proves that the task was queued.
  Add(L"good", server_.Url(L"/missing.txt"));
  const std::vector<Report> reports = Reports(1);
  // Gives a wrongly queued task time to report before the count is checked again.
  test::PumpFor(600ms);
  EXPECT_EQ(Reports(1).size(), 1u);
  EXPECT_EQ(reports[0].content_id, L"good");
}

TEST_F(SerialDownloadTest, StopTaskEndsAStalledTransferAndLeavesNoPartialFile) {
  server_.Route("/big.dat", {.body = std::string(100'000, 'b'), .stall_after = 4000});
  Add(L"big", server_.Url(L"/big.dat"));
  // Stops only once 4000 bytes are on disk, so there is a partial file to remove.
  ASSERT_TRUE(test::WaitUntil([&] { return base::FileSize(folder_ / L"big.dat") == 4000u; }));

  downloader_.StopTask();
  // The worker ended inside the wait: its report is in.
  {
    // Reads reports_ directly: Reports would wait and so hide a report that came after StopTask
    // returned.
    const std::lock_guard lock(mutex_);
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_EQ(reports_[0].result, kDownloadCancelled);
  }
  EXPECT_FALSE(base::FileExists(folder_ / L"big.dat"));
  downloader_.StopTask();

  server_.Route("/after.txt", {.body = "after"});
  Add(L"after", server_.Url(L"/after.txt"));
  test::PumpFor(700ms);
  EXPECT_EQ(Reports(1).size(), 1u) << "a stopped downloader downloads nothing";
  EXPECT_EQ(downloader_.StartDownloadTask(), 1);
  // The task added while stopped was kept, and becomes the second report after the restart.
  EXPECT_EQ(Reports(2)[1].result, kDownloadSucceeded);
}

}  // namespace
}  // namespace ovix::marlet
