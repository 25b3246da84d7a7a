#include "marlet/core/playlist_play_urls.h"

#include <gtest/gtest.h>

#include <memory>

#include "common/base/services.h"
#include "common/ui/geometry.h"
#include "tests/support/files.h"
#include "tests/support/host_frame.h"
#include "tests/support/http_server.h"
#include "tests/support/wait.h"

namespace ovix::marlet {
namespace {

using namespace std::literals;

class PlaylistPlayUrlsTest : public testing::Test {
 protected:
  void SetUp() override {
    test::SetService(base::Service::kMusic, server_.host());
    ASSERT_TRUE(
        panel_.Create(frame_.window(), ui::ClientRect(frame_.window()), folder_ / L"p.cfg"));
  }

  test::HttpServer server_;
  const test::TemporaryFolder folder_;
  ovix::test::HostFrame frame_{L"TestPlayUrlFrame", ui::RectAt(0, 0, 300, 300)};
  CVrnPlaylistCtrl panel_;
};

TEST_F(PlaylistPlayUrlsTest, ACatalogueRowFetchesItsUrlAndThenPlays) {
  // The speed url is Base64 of "http://s/a".
  server_.Route("/vrn6_mp3_url", {.body = "<Info><cid>12</cid><speedurl>aHR0cDovL3MvYQ==</speedurl>"
                                          "</Info>"});
  PlaylistPlayUrls urls(panel_);
  std::vector<std::wstring> played;
  panel_.SetCallbacks(
      {.play = [&](const PlaylistItemData& item, std::wstring_view) { played.push_back(item.url); },
       .notify = [](int, intptr_t) {}});

  panel_.playlist().AddItemByName(L"晴天", L"", L"12-0-2", false);
  panel_.playlist().PlayRow(0);
  ASSERT_TRUE(test::WaitUntil([&] { return !played.empty(); }));
  EXPECT_EQ(played[0], L"http://s/a");
  EXPECT_EQ(panel_.list().rows().at(0).item.prop, L"12-0-7");
  EXPECT_EQ(server_.requests().back().target, "/vrn6_mp3_url?cid=12");

  // Without a music host the request fails at once and the item plays with no url.
  test::SetService(base::Service::kMusic, L"");
  panel_.playlist().AddItemByName(L"other", L"", L"13-0-2", false);
  panel_.playlist().PlayRow(1);
  ASSERT_TRUE(test::WaitUntil([&] { return played.size() == 2; }));
  EXPECT_EQ(played[1], L"");
  // `played` ends before the panel.
  panel_.SetCallbacks({});
}

TEST_F(PlaylistPlayUrlsTest, ASourceThatEndsBeforeItsPanelTakesItsRequestsAlong) {
  server_.Route("/vrn6_mp3_url", {.body = "late", .delay = 1h});
  auto urls = std::make_unique<PlaylistPlayUrls>(panel_);
  panel_.playlist().AddItemByName(L"晴天", L"", L"12-0-2", false);
  panel_.playlist().AddItemByName(L"mtv", L"", L"13-0-3", false);
  panel_.playlist().PlayRow(0);
  ASSERT_TRUE(test::WaitUntil([&] { return !server_.requests().empty(); }));
  // One more waits behind the silent one.
  int kind = 0;
  EXPECT_EQ(panel_.playlist().GetPreDownloadUrl(kind), -2);

  // Its end drops both; the result message of the one in flight still reaches the panel.
  urls.reset();
  test::PumpMessages();
  EXPECT_EQ(panel_.playlist().GetPreDownloadUrl(kind), -1) << "no source is asked";
}

}  // namespace
}  // namespace ovix::marlet
