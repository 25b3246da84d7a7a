#include "marlet/core/playlist_play_urls.h"

#include <gtest/gtest.h>

#include "common/base/services.h"
#include "common/ui/geometry.h"
#include "tests/support/files.h"
#include "tests/support/http_server.h"
#include "tests/support/wait.h"

namespace ovix::marlet {
namespace {

class Frame : public ui::Window {
 public:
  Frame() {
    Create({.name = L"TestPlayUrlFrame", .background = COLOR_WINDOW},
           {.bounds = ui::RectAt(0, 0, 300, 300), .style = WS_POPUP | WS_VISIBLE});
  }
};

TEST(PlaylistPlayUrlsTest, ACatalogueRowFetchesItsUrlAndThenPlays) {
  test::HttpServer server;
  test::SetService(base::Service::kMusic, server.host());
  // The speed url is Base64 of "http://s/a".
  server.Route("/vrn6_mp3_url", {.body = "<Info><cid>12</cid><speedurl>aHR0cDovL3MvYQ==</speedurl>"
                                         "</Info>"});
  const test::TemporaryFolder folder;
  Frame frame;
  CVrnPlaylistCtrl panel;
  ASSERT_TRUE(panel.Create(frame.window(), ui::ClientRect(frame.window()), folder / L"p.cfg"));
  PlaylistPlayUrls urls(panel);
  panel.SetPlayUrlSource(&urls);
  std::vector<std::wstring> played;
  panel.SetCallbacks(
      {.play = [&](const PlaylistItemData& item, std::wstring_view) { played.push_back(item.url); },
       .notify = [](int, intptr_t) {}});

  panel.playlist().AddItemByName(L"晴天", L"", L"12-0-2", false);
  panel.playlist().PlayRow(0);
  ASSERT_TRUE(test::WaitUntil([&] { return !played.empty(); }));
  EXPECT_EQ(played[0], L"http://s/a");
  EXPECT_EQ(panel.list().rows().at(0).item.prop, L"12-0-7");
  EXPECT_EQ(server.requests().back().target, "/vrn6_mp3_url?cid=12");

  // Without a music host the request fails at once and the item plays with no url.
  test::SetService(base::Service::kMusic, L"");
  panel.playlist().AddItemByName(L"other", L"", L"13-0-2", false);
  panel.playlist().PlayRow(1);
  ASSERT_TRUE(test::WaitUntil([&] { return played.size() == 2; }));
  EXPECT_EQ(played[1], L"");
}

}  // namespace
}  // namespace ovix::marlet
