/*
 * Checks the way of a catalogue update, from the downloaded list to the installed package. The
 * list gives an address and an id, which are compared with the id in userinfo.dat to decide on a
 * download; a package waiting with its id in updates.ini is then unpacked and that id becomes the
 * installed one. The later tests run CUpdateThread against a scripted fetcher and count its
 * fetches, because failed lists and failed unpacks draw on the same three retries. Fetch results
 * arrive on other threads, so the counters are atomic and the log has a lock.
 */
#include "marlet/catalogue/data/catalogue_update.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "common/base/file.h"
#include "common/base/ini_file.h"
#include "common/base/text.h"
#include "tests/support/catalogue.h"
#include "tests/support/files.h"
#include "tests/support/wait.h"

namespace ovix::marlet {
namespace {

using namespace std::chrono_literals;

class CatalogueUpdateTest : public testing::Test {
 protected:
  CatalogueUpdateTest() {
    base::CreateFolders(folders_.vod);
    base::CreateFolders(folders_.updates);
  }

  // Writes the list as the server would deliver it: one [vod] section with the package's base
  // address and its id, in UTF-8.
  void WriteList(const std::wstring& url, const std::wstring& id) {
    test::WriteWholeFile(
        list_, "[vod]\r\nurl=" + base::ToUtf8(url) + "\r\nid=" + base::ToUtf8(id) + "\r\n");
  }
  void SetInstalled(const std::wstring& id) {
    base::IniFile(folders_.vod + L"userinfo.dat").SetString(L"datalite", L"id", id);
  }
  // The fallback "none" tells a missing id from one that was set to empty, which is what a failed
  // unpack leaves.
  std::wstring Installed() {
    return base::IniFile(folders_.vod + L"userinfo.dat").GetString(L"datalite", L"id", L"none");
  }
  // The address passed here is the default base, used when the list names none.
  std::optional<PackageDownload> Decide() {
    return PackageToDownload(list_, folders_, L"http://127.0.0.1:1/ovix/release/", log_sink_);
  }

  // The members below are initialised from one another, so their order matters: folder_, then
  // folders_, then the two paths.
  test::TemporaryFolder folder_;
  CatalogueFolders folders_{folder_ / L"vod\\", folder_ / L"updates\\"};
  std::wstring list_ = folders_.updates + L"ovixupdate.ini";
  std::wstring package_ = folders_.updates + L"datalite_z.dat";
  // The update thread can write to the log while a test is looking at it.
  std::mutex log_mutex_;
  std::vector<std::wstring> log_;
  // Joins module and text to one string, so a test can compare both at once, as in "TarUnZip:
  // datalite_z unzip failed."
  CatalogueLog log_sink_ = [this](const wchar_t* module, const std::wstring& line) {
    const std::lock_guard lock(log_mutex_);
    log_.push_back(module + (L": " + line));
  };
};

TEST_F(CatalogueUpdateTest, APackageIsFetchedWhenItsIdIsNewOrItsFileIsMissing) {
  const struct {
    const char* what;
    std::wstring url, new_id, installed_id;
    bool package_present;
    // Without a value, no download is expected.
    std::optional<std::wstring> fetched;
  } cases[] = {
      {"same id", L"http://127.0.0.1/p", L"2024A", L"2024A", true, std::nullopt},
      {"same id in another case", L"http://127.0.0.1/p", L"2024a", L"2024A", true, std::nullopt},
      {"package deleted", L"http://127.0.0.1/p/", L"2024A", L"2024A", false,
       L"http://127.0.0.1/p/datalite_z.dat"},
      {"new id", L"http://127.0.0.1/p", L"2025", L"2024A", true,
       L"http://127.0.0.1/p/datalite_z.dat"},
      {"no url", L"", L"2025", L"", true, L"http://127.0.0.1:1/ovix/release/datalite_z.dat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteList(c.url, c.new_id);
    SetInstalled(c.installed_id);
    // The case before may have left its package here, which would hide the missing file this case
    // is about.
    DeleteFileW(package_.c_str());
    if (c.package_present) test::WriteWholeFile(package_, "x");
    const std::optional<PackageDownload> download = Decide();
    // Stops here on a mismatch, so that c.fetched is read below only when it holds a value.
    ASSERT_EQ(download.has_value(), c.fetched.has_value());
    if (download) {
      EXPECT_EQ(download->url, *c.fetched);
      EXPECT_EQ(download->target_folder, folders_.updates);
    }
  }
}

// Notes each request as "<url> <target>" and downloads nothing, so files in the updates folder
// change only through the code under test. A test sets accept to false to play a downloader that
// refuses the task.
struct RecordingDownloader : CataloguePackageDownloader {
  bool AddTask(const std::wstring& url, const std::wstring& target) override {
    tasks.push_back(url + L" " + target);
    return accept;
  }
  bool accept = true;
  std::vector<std::wstring> tasks;
};

TEST_F(CatalogueUpdateTest, RequestingAPackageRemovesOldOnesFirst) {
  test::WriteWholeFile(package_, "old");
  // What an interrupted download could have left; it has to go together with the finished package.
  test::WriteWholeFile(folders_.updates + L"datalite_z.dat.part", "old");
  test::WriteWholeFile(list_, "");
  RecordingDownloader downloader;
  downloader.accept = false;
  RequestPackage({L"http://127.0.0.1/datalite_z.dat", folders_.updates}, &downloader, log_sink_);
  EXPECT_EQ(downloader.tasks,
            std::vector<std::wstring>{L"http://127.0.0.1/datalite_z.dat " + folders_.updates});
  // Both files whose names start with datalite_z.dat are gone, although the downloader then
  // refused the task; ovixupdate.ini is kept.
  EXPECT_EQ(base::ListFolder(folders_.updates).size(), 1u) << "only the list stays";
  EXPECT_EQ(log_.back(), L"updatedb: ◆◆URL:http://127.0.0.1/datalite_z.dat Path:" +
                             folders_.updates + L" -- addtask failed.");
  // A missing downloader is a permitted input: it ends in a log line and not in a crash.
  RequestPackage({L"u", folders_.updates}, nullptr, log_sink_);
  EXPECT_EQ(log_.back(), L"updatedb: spNetDownloader is NULL.");
}

TEST_F(CatalogueUpdateTest, AWaitingPackageIsAppliedOnceAndRecorded) {
  // Neither updates.ini nor a package exists yet, which is a normal state and not a failure.
  EXPECT_EQ(ApplyWaitingPackage(folders_, log_sink_), PackageApplyResult::kNothingWaiting);
  // The id recorded here is the one that must become the installed id once the unpack has
  // succeeded.
  base::IniFile(folders_.vod + L"updates.ini").SetString(L"datalite", L"id", L"2025");
  test::WriteWholeFile(package_, test::CataloguePackage({{"pubinfo.dat", "new"}}));
  // What a killed apply left of its change of the installed id, a moment ago.
  test::WriteWholeFile(folders_.vod + L"userinfo.dat.ffff0001.new", "[datalite]\r\nid=20");
  EXPECT_EQ(ApplyWaitingPackage(folders_, log_sink_), PackageApplyResult::kApplied);
  EXPECT_EQ(test::ReadWholeFile(folders_.vod + L"pubinfo.dat"), "new");
  EXPECT_EQ(Installed(), L"2025");
  EXPECT_FALSE(base::FileExists(folders_.vod + L"userinfo.dat.ffff0001.new"));
  EXPECT_FALSE(base::FileExists(folders_.vod + L"updates.ini"));
  EXPECT_TRUE(base::FileExists(package_)) << "the package stays";
  EXPECT_EQ(log_.back(), L"TarUnZip: datalite_z unzip succeed.");
  // The package file is still there, but updates.ini is gone, so the same package is not unpacked
  // a second time.
  EXPECT_EQ(ApplyWaitingPackage(folders_, log_sink_), PackageApplyResult::kNothingWaiting);
}

TEST_F(CatalogueUpdateTest, AFailedUnpackClearsTheInstalledIdAndKeepsTheOldFiles) {
  SetInstalled(L"2024");
  test::WriteWholeFile(folders_.vod + L"pubinfo.dat", "old");
  base::IniFile(folders_.vod + L"updates.ini").SetString(L"datalite", L"id", L"2025");
  // The name leads out of the vod folder, so the unpack refuses the package.
  test::WriteWholeFile(package_, test::CataloguePackage({{"..\\pubinfo.dat", "new"}}));
  EXPECT_EQ(ApplyWaitingPackage(folders_, log_sink_), PackageApplyResult::kFailed);
  // Empty and not "none": the id is overwritten, not left at 2024. An empty id differs from the
  // one in the list, so the package can be fetched again.
  EXPECT_EQ(Installed(), L"");
  EXPECT_EQ(test::ReadWholeFile(folders_.vod + L"pubinfo.dat"), "old");
  // The place where the entry would have landed, one folder above vod.
  EXPECT_FALSE(base::FileExists(folder_ / L"pubinfo.dat"));
  EXPECT_FALSE(base::FileExists(folders_.vod + L"updates.ini"));
  EXPECT_EQ(log_.back(), L"TarUnZip: datalite_z unzip failed.");
}

// Answers every fetch on a thread of its own with the next scripted result.
struct ScriptedFetcher : UpdateListFetcher {
  void Fetch(const std::wstring& content_id, const std::wstring& url, const std::wstring& folder,
             Done done) override {
    const std::lock_guard lock(mutex);
    EXPECT_EQ(content_id, L"ovixupdate");
    last_url = url;
    // Counts from 0, so the first fetch gets results[0]. Past the end of the script the answer is
    // 2, a failure, which means that an empty script fails every fetch.
    const int attempt = fetches++;
    const int result = attempt < static_cast<int>(results.size()) ? results[attempt] : 2;
    // The lambda copies done, the result and the folder, because the references passed to Fetch
    // may be gone by the time the thread runs.
    threads.emplace_back([=] { done(result, folder + L"ovixupdate.ini"); });
  }
  // Called once no fetch can start any more.
  void Stop() override {
    // Joining waits until the callbacks have returned. The list is cleared afterwards so that a
    // second call, such as the one from the destructor, finds nothing to join.
    for (std::thread& thread : threads) thread.join();
    threads.clear();
  }
  // Destroying a std::thread that is still joinable ends the process, so the threads are joined
  // even when a test stops early.
  ~ScriptedFetcher() { Stop(); }

  std::vector<int> results;
  std::atomic<int> fetches = 0;
  std::mutex mutex;
  std::wstring last_url;
  std::vector<std::thread> threads;
};

TEST_F(CatalogueUpdateTest, AFailedListIsRetriedThreeTimesAtMost) {
  // Declared before the update thread and therefore destroyed after it, as the update thread holds
  // on to it.
  ScriptedFetcher fetcher;
  std::atomic<int> ready = 0;
  CUpdateThread update({.folders = folders_,
                        .default_base_url = L"http://127.0.0.1:1/ovix/release/",
                        .log = log_sink_,
                        .start_delay = 0ms,
                        .retry_delay = 1ms},
                       fetcher, [&] { ++ready; });
  update.Start();
  // One first fetch and three retries make four.
  ASSERT_TRUE(test::WaitUntil([&] { return fetcher.fetches == 4; }));
  // Leaves time for a fifth fetch, which at a retry delay of 1 ms would have shown up by now.
  test::PumpFor(200ms);
  EXPECT_EQ(fetcher.fetches, 4);
  EXPECT_EQ(ready, 0);
  EXPECT_EQ(fetcher.last_url, L"http://127.0.0.1:1/ovix/release/ovixupdate.ini");
  // Failed unpacks share the retries with failed lists, and those have used up the three.
  update.RetryAfterFailedUnpack();
  EXPECT_EQ(fetcher.fetches, 4) << "no retry is left";
}

TEST_F(CatalogueUpdateTest, AnUnpackFailureAfterTwoFailedListsLeavesOneAttempt) {
  ScriptedFetcher fetcher;
  // Fetches one and two fail and cost two retries, and the third brings the list. The first failed
  // unpack takes the last retry for fetch four. The second failed unpack finds none left, so the
  // fifth result stays unused.
  fetcher.results = {2, 2, kListDownloadDone, kListDownloadDone, kListDownloadDone};
  std::atomic<int> ready = 0;
  auto retries = std::make_shared<UpdateRetries>();
  CUpdateThread update({.folders = folders_,
                        .default_base_url = L"http://127.0.0.1:1/",
                        .retries = retries,
                        .start_delay = 0ms,
                        .retry_delay = 1ms},
                       fetcher, [&] { ++ready; });
  // This early call must not use up a retry either, or the fourth fetch further down could not
  // happen.
  update.RetryAfterFailedUnpack();
  EXPECT_EQ(fetcher.fetches, 0) << "nothing before the first fetch";
  update.Start();
  ASSERT_TRUE(test::WaitUntil([&] { return ready == 1; }));
  // The path is the one the fetcher reported with its result.
  EXPECT_EQ(update.list_path(), folders_.updates + L"ovixupdate.ini");
  update.RetryAfterFailedUnpack();
  ASSERT_TRUE(test::WaitUntil([&] { return ready == 2; }));
  update.RetryAfterFailedUnpack();
  test::PumpFor(100ms);
  EXPECT_EQ(fetcher.fetches, 4);
}

TEST_F(CatalogueUpdateTest, UnInitEndsTheLongWaitsAtOnce) {
  ScriptedFetcher fetcher;
  {
    // No start_delay is given, so the default wait applies. Leaving the block destroys the object
    // during that wait, which has to end it without a fetch.
    CUpdateThread waiting_to_start(
        {.folders = folders_, .default_base_url = L"http://127.0.0.1:1/"}, fetcher, nullptr);
    waiting_to_start.Start();
  }
  EXPECT_EQ(fetcher.fetches, 0);
  CUpdateThread update(
      {.folders = folders_, .default_base_url = L"http://127.0.0.1:1/", .start_delay = 0ms},
      fetcher, nullptr);
  update.Start();
  ASSERT_TRUE(test::WaitUntil([&] { return fetcher.fetches == 1; }));
  // Now the failed fetch waits its minute before a retry.
  const auto start = std::chrono::steady_clock::now();
  update.UnInit();
  // The limit lies well under the minute of the retry delay, so sitting out the wait would fail
  // here, while a slow machine does not.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
  EXPECT_EQ(fetcher.fetches, 1);
}

TEST_F(CatalogueUpdateTest, WithoutAnUpdateServerNothingIsFetched) {
  ScriptedFetcher fetcher;
  // No default_base_url is set, so there is no address to fetch the list from.
  CUpdateThread update({.folders = folders_, .log = log_sink_, .start_delay = 0ms}, fetcher,
                       nullptr);
  update.Start();
  // The log line comes from the update thread, so the wait looks at the log under its lock.
  ASSERT_TRUE(test::WaitUntil([&] {
    const std::lock_guard lock(log_mutex_);
    return !log_.empty();
  }));
  EXPECT_EQ(log_.back(), L"updatedb: No update server is set.");
  EXPECT_EQ(fetcher.fetches, 0);
}

}  // namespace
}  // namespace ovix::marlet
