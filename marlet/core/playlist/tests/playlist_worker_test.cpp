#include "marlet/core/playlist/playlist_worker.h"

#include <gtest/gtest.h>

#include <map>

#include "common/base/content_id.h"
#include "common/base/text.h"
#include "common/com/bstr.h"
#include "common/ui/window.h"
#include "marlet/core/playlist/probe_report.h"
#include "tests/support/files.h"
#include "tests/support/wait.h"

namespace ovix::marlet {
namespace {

// Plays the panel's side of the conversation.
class Panel : public ui::Window {
 public:
  LocalLookup answer = LocalLookup::kUnknown;
  std::map<int32_t, std::unique_ptr<ItemInfoRequest>> infos;
  std::map<int32_t, std::string> reports;
  std::vector<std::wstring> looked_up;

  Panel() { Create({L"TestPlaylistPanel"}, {.style = WS_POPUP}); }

 private:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override {
    switch (message) {
      case kWmPlaylistLocalLookup:
        looked_up.emplace_back(reinterpret_cast<BSTR>(wparam));
        return static_cast<LRESULT>(answer);
      case kWmPlaylistItemInfo:
        infos[static_cast<int32_t>(wparam)].reset(reinterpret_cast<ItemInfoRequest*>(lparam));
        return 0;
      case kWmPlaylistProbeDone: {
        const base::UniqueGlobal report(reinterpret_cast<HGLOBAL>(lparam));
        reports[static_cast<int32_t>(wparam)] = static_cast<const char*>(GlobalLock(report.get()));
        GlobalUnlock(report.get());
        return 0;
      }
      default:
        return DefaultProc(message, wparam, lparam);
    }
  }
};

std::unique_ptr<ItemInfoRequest> RequestFor(std::wstring prop, std::wstring name) {
  auto request = std::make_unique<ItemInfoRequest>();
  request->prop = std::move(prop);
  request->title = std::move(name);
  return request;
}

TEST(PlaylistWorkerTest, IdentifiesFilesAndProbesWhatTheCacheDoesNotKnow) {
  const test::TemporaryFolder folder;
  const std::wstring song = folder / L"歌.mp3";
  test::WriteWholeFile(song, test::ReadWholeFile(test::FixturePath(L"tagged.mp3")));
  const std::wstring id = base::ToWide(base::ComputeContentId(song).value(), CP_ACP);
  const std::wstring size = std::to_wstring(test::ReadWholeFile(song).size());

  Panel panel;
  PlaylistWorker worker;
  worker.SetOwner(panel.window());
  worker.Start();
  ASSERT_TRUE(worker.has_probe());
  worker.Queue(1, song, RequestFor(L"", L"歌.mp3"));
  worker.Queue(2, folder / L"missing.mp3", RequestFor(L"-0-0", L"missing.mp3"));
  ASSERT_TRUE(test::WaitUntil([&] { return panel.infos.size() == 2; }));

  EXPECT_EQ(panel.looked_up, (std::vector<std::wstring>{id, L""}));
  EXPECT_EQ(panel.infos[1]->prop, id + L"-" + size + L"-0");
  EXPECT_TRUE(panel.infos[1]->prop_changed);
  EXPECT_TRUE(panel.infos[1]->query_online);
  EXPECT_FALSE(panel.infos[2]->prop_changed);
  ASSERT_TRUE(test::WaitUntil([&] { return panel.reports.contains(1); }));
  EXPECT_EQ(base::ToWide(ParseProbeReport(panel.reports[1]).title.value_or(""), CP_ACP), L"歌曲");
  EXPECT_FALSE(panel.reports.contains(2));

  // A file that the cache knows is not probed.
  panel.answer = LocalLookup::kKnown;
  worker.Queue(3, song, RequestFor(id + L"-" + size + L"-0", L"歌.mp3"));
  ASSERT_TRUE(test::WaitUntil([&] { return panel.infos.contains(3); }));
  test::PumpFor(std::chrono::milliseconds(200));
  EXPECT_FALSE(panel.infos[3]->prop_changed);
  EXPECT_FALSE(panel.infos[3]->query_online);
  EXPECT_FALSE(panel.reports.contains(3));
}

TEST(PlaylistWorkerTest, StopsPromptlyWithJobsWaitingAndAWindowGone) {
  const test::TemporaryFolder folder;
  const std::wstring song = folder / L"a.mp3";
  test::WriteWholeFile(song, test::ReadWholeFile(test::FixturePath(L"tagged.mp3")));
  constexpr int32_t kJobs = 500;

  // Each job asks the panel, which answers only while this thread takes messages, so when the
  // stop is asked for the worker is at most one job further on. It ends after that job, and the
  // jobs still waiting are dropped: nothing more comes, however long the panel listens.
  Panel panel;
  PlaylistWorker worker;
  worker.SetOwner(panel.window());
  worker.Start();
  for (int32_t id = 1; id <= kJobs; ++id) worker.Queue(id, song, RequestFor(L"", L"a.mp3"));
  ASSERT_TRUE(test::WaitUntil([&] { return panel.looked_up.size() >= 2; }));
  const size_t asked = panel.looked_up.size();
  worker.Stop();
  EXPECT_LE(panel.looked_up.size(), asked + 1);
  test::PumpFor(std::chrono::milliseconds(300));
  EXPECT_LE(panel.looked_up.size(), asked + 1);
  EXPECT_LE(panel.infos.size(), asked + 1);

  // With its window gone while jobs wait, a worker has no one to answer it and stops as well; a
  // window given to it afterwards hears nothing.
  auto gone = std::make_unique<Panel>();
  PlaylistWorker orphan;
  orphan.SetOwner(gone->window());
  orphan.Start();
  for (int32_t id = 1; id <= kJobs; ++id) orphan.Queue(id, song, RequestFor(L"", L"a.mp3"));
  ASSERT_TRUE(test::WaitUntil([&] { return !gone->infos.empty(); }));
  gone.reset();
  // Requests that were never posted are freed with the queue.
  orphan.Stop();
  Panel witness;
  orphan.SetOwner(witness.window());
  test::PumpFor(std::chrono::milliseconds(300));
  EXPECT_TRUE(witness.looked_up.empty());
  EXPECT_TRUE(witness.infos.empty());
  EXPECT_TRUE(witness.reports.empty());
}

}  // namespace
}  // namespace ovix::marlet
