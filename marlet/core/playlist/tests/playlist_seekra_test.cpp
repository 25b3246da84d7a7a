/*
 * Tests how local music files get their names from a content server, from their tags and from a
 * cache, and how the sink connects to the Seekra component behind this. The panel tests run a
 * local HTTP server that answers by content id, then take the server away to show what the cache
 * alone can supply. The sink tests load libraries from chosen folders and count the connections
 * that the component holds. Names arrive after the rows are added, so the panel tests wait for the
 * row texts to change.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <stdexcept>

#include "common/base/content_id.h"
#include "common/base/module.h"
#include "common/base/text.h"
#include "common/com/ptr.h"
#include "common/ui/geometry.h"
#include "marlet/core/playlist/play_item_prop.h"
#include "marlet/core/playlist/playlist_panel.h"
#include "marlet/core/playlist/playlist_seekra_sink.h"
#include "tests/support/files.h"
#include "tests/support/http_server.h"
#include "tests/support/wait.h"

namespace ovix::marlet {
namespace {

using namespace std::chrono_literals;

// A file that gives no id makes value() throw, so the test stops there and does not go on with an
// empty key.
std::wstring ContentIdOf(const std::wstring& path) {
  return base::ToWide(base::ComputeContentId(path).value(), CP_ACP);
}

// The fields go in unescaped, so the caller passes finished XML elements.
std::string Answer(std::string_view type, std::string_view fields) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><INFO type=\"" + std::string(type) + "\">" +
         std::string(fields) + "</INFO>";
}

class SeekraPanelTest : public testing::Test {
 protected:
  void SetUp() override {
    frame_.Create({.name = L"TestSeekraFrame", .background = COLOR_WINDOW},
                  {.bounds = ui::RectAt(100, 100, 320, 400), .style = WS_POPUP | WS_VISIBLE});
    // Set before any panel opens, so that lookups go to the local server and are counted there.
    test::SetService(base::Service::kContentInfo, server_->host());
  }

  void Open(const std::wstring& settings) {
    panel_ = std::make_unique<CVrnPlaylistCtrl>();
    // The sink is set before Create, so lines written during creation are caught too.
    panel_->SetLogSink([this](const std::wstring& line) { log_.push_back(line); });
    ASSERT_TRUE(panel_->Create(frame_.window(), ui::ClientRect(frame_.window()), settings));
  }

  // Each file has content of its own, so no two share a content id.
  std::wstring NewFile(const wchar_t* name, std::string head = {}) {
    const std::wstring path = folder_ / name;
    // The counter seeds the random bytes, and head goes in front so that tags meant for the start
    // of the file stay there.
    test::WriteWholeFile(path, head + test::RandomBytes(4096, ++files_));
    return path;
  }

  // The reference points into the panel's list, so it is to be used at once and not kept while
  // rows are added or removed. A missing url throws, as there is no row to refer to.
  const ListRow& RowOf(const std::wstring& path) {
    const ListRows& rows = panel_->list().rows();
    for (int row = 0; row < rows.count(); ++row) {
      if (rows.at(row).item.url == path) return rows.at(row);
    }
    throw std::runtime_error("no row");
  }

  const test::TemporaryFolder folder_;
  ui::Window frame_;
  // Held in an optional so that a test can shut the server down partway through.
  std::optional<test::HttpServer> server_{std::in_place};
  std::unique_ptr<CVrnPlaylistCtrl> panel_;
  std::vector<std::wstring> log_;
  uint32_t files_ = 0;
};

TEST_F(SeekraPanelTest, LocalFilesAreNamedByTheContentServerAndThenByTheCacheAlone) {
  const std::wstring plain = NewFile(L"plain.mp3");
  const std::wstring tagged =
      NewFile(L"tagged.mp3", test::ReadWholeFile(test::FixturePath(L"tagged.mp3")));
  const std::wstring film = NewFile(L"film.mp3");
  const std::wstring nameless = NewFile(L"nameless.mp3");
  const std::map<std::string, std::string> answers{
      {base::ToNarrow(ContentIdOf(plain), CP_ACP),
       Answer("music", "<song> 云中歌 </song><singer>歌者</singer>")},
      {base::ToNarrow(ContentIdOf(tagged), CP_ACP), Answer("music", "<song>新歌名</song>")},
      {base::ToNarrow(ContentIdOf(film), CP_ACP), Answer("movie", "<title>电影名</title>")},
      {base::ToNarrow(ContentIdOf(nameless), CP_ACP), Answer("software", "<title>工具</title>")},
  };
  // The handler looks the answer up by content id in the map above, which it holds by reference;
  // an unknown id gets a 404.
  server_->Route("/vrn6_cid_resinfo", [&](const test::HttpRequest& request) {
    const auto answer = answers.find(request.Query("cid"));
    return answer == answers.end() ? test::HttpResponse{.status = 404}
                                   : test::HttpResponse{.body = answer->second};
  });

  const auto add_and_wait = [&] {
    for (const std::wstring& path : {plain, tagged, film, nameless}) {
      panel_->playlist().AddItem(path.c_str(), L"");
    }
    // The fourth file is left out of the wait because its text is not expected to change.
    return test::WaitUntil([&] {
      return RowOf(plain).text == L"歌者 - 云中歌" && RowOf(tagged).text == L"新歌名" &&
             RowOf(film).text == L"电影名";
    });
  };
  Open(folder_ / L"first.cfg");
  ASSERT_TRUE(add_and_wait());
  // The tags named the row first; the answer without a singer keeps the tag's.
  EXPECT_EQ(RowOf(tagged).item.singer, L"歌手");
  EXPECT_EQ(RowOf(tagged).item.song, L"新歌名");
  EXPECT_EQ(RowOf(plain).item.singer, L"歌者");
  EXPECT_EQ(RowOf(plain).item.song, L"云中歌");
  // From the server, a film's title becomes the row's text but not its song; the cache below fills
  // in both.
  EXPECT_EQ(RowOf(film).item.song, L"");
  // An answer of type "software" does not name the row, although it carries a title.
  EXPECT_EQ(RowOf(nameless).text, L"nameless.mp3");
  EXPECT_EQ(ParsePlayItemProp(RowOf(film).item.prop).content_id, ContentIdOf(film));
  // One request for each of the four files: none is asked about twice.
  EXPECT_EQ(server_->requests().size(), 4u);
  EXPECT_NE(std::find(log_.begin(), log_.end(), L"ContentType: Movie: 电影名"), log_.end());

  // Another panel, with the server gone, finds the names in the cache that the first one left.
  panel_.reset();
  server_.reset();
  log_.clear();
  // A settings file of its own gives this panel an empty list, so the names cannot come from rows
  // saved by the first one.
  Open(folder_ / L"second.cfg");
  ASSERT_TRUE(add_and_wait());
  // Known to the cache as music, the tagged file is not probed, so its tags name nobody.
  EXPECT_EQ(RowOf(tagged).item.singer, L"");
  EXPECT_EQ(RowOf(film).item.song, L"电影名");
  // Known as software, the file is probed and asked for nothing online.
  test::PumpFor(300ms);
  // There is no change to wait for here, so the pause before this gives a late renaming the chance
  // to show up.
  EXPECT_EQ(RowOf(nameless).text, L"nameless.mp3");
}

TEST(PlaylistSeekraSinkTest, AFailedConnectionSaysWhichStepFailed) {
  const test::TemporaryFolder folder;
  // Another library under the expected name lets the loading succeed, so the failure has to come
  // from a later step.
  test::WriteWholeFile(folder / L"no export\\Seekra.dll",
                       test::ReadWholeFile(base::ProgramFolder() + L"Peltrix.dll"));
  test::WriteWholeFile(folder / L"no class\\Seekra.dll",
                       test::ReadWholeFile(base::ProgramFolder() + L"Hubrin.dll"));
  const struct {
    // The folders end with a backslash, as the result of ProgramFolder does.
    std::wstring folder;
    const wchar_t* line;
  } cases[] = {
      {folder / L"missing\\", L"PLAYLIST: LoadLibrary \"Seekra.dll\" failed."},
      {folder / L"no export\\", L"PLAYLIST: Get function DllGetClassObject of Seekra failed."},
      {folder / L"no class\\", L"PLAYLIST: Get function DllGetClassObject of Seekra failed."},
  };
  for (const auto& test : cases) {
    PlaylistSeekraSink sink;
    std::vector<std::wstring> log;
    EXPECT_FALSE(sink.Connect(test.folder, [&](const std::wstring& line) { log.push_back(line); }))
        << test.line;
    // Exactly one line is expected. The second and third folders give the same one, so the log
    // does not tell those two cases apart.
    EXPECT_EQ(log, std::vector<std::wstring>{test.line});
    EXPECT_FALSE(sink.query());
  }
}

// Counts the sinks registered for the component's events. Without a connection point it throws
// instead of returning 0, which would look like a sink that had been unadvised.
size_t ConnectionsOf(IVrnSeekra* query) {
  const auto container = com::Query<IConnectionPointContainer>(query);
  com::Ptr<IConnectionPoint> point;
  com::Ptr<IEnumConnections> connections;
  if (!container || FAILED(container->FindConnectionPoint(IID__IVrnSeekraEvents, point.put())) ||
      FAILED(point->EnumConnections(connections.put()))) {
    throw std::runtime_error("no connection point");
  }
  size_t count = 0;
  CONNECTDATA data{};
  // Next gives S_OK while it delivers the one entry asked for and S_FALSE at the end, which ends
  // the loop.
  while (connections->Next(1, &data, nullptr) == S_OK) {
    // The enumerator hands out a counted reference with each entry, which the caller has to
    // release.
    data.pUnk->Release();
    ++count;
  }
  return count;
}

TEST(PlaylistSeekraSinkTest, TheSinkAnswersOnlyItsInterfacesAndIsUnadvisedBeforeRelease) {
  // Declared outside the block so that the component outlives the sink and can still be asked
  // about its connections.
  com::Ptr<IVrnSeekra> query;
  {
    PlaylistSeekraSink sink;
    ASSERT_TRUE(sink.Connect(base::ProgramFolder(), [](const std::wstring&) {}));
    void* out = nullptr;
    EXPECT_EQ(sink.QueryInterface(IID__IVrnSeekraEvents, &out), S_OK);
    EXPECT_EQ(out, static_cast<_IVrnSeekraEvents*>(&sink));
    EXPECT_EQ(sink.QueryInterface(IID_IDispatch, &out), E_NOINTERFACE);
    // The call before left a valid pointer in out, so null here shows that the refusal cleared it,
    // as COM requires.
    EXPECT_EQ(out, nullptr);
    query = sink.query();
    EXPECT_EQ(ConnectionsOf(query.get()), 1u);
  }
  // The sink's end must have removed its connection; otherwise the component would keep a pointer
  // to an object on the stack that no longer exists.
  EXPECT_EQ(ConnectionsOf(query.get()), 0u);
}

}  // namespace
}  // namespace ovix::marlet
