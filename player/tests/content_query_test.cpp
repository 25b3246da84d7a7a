#include "player/lyric/content_query.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/base/module.h"
#include "common/base/text.h"
#include "player/lyric/audio_media.h"
#include "player/tests/content_cache.h"
#include "player/tests/recording_marlet.h"
#include "tests/support/files.h"
#include "tests/support/http_server.h"
#include "tests/support/wait.h"

namespace ovix::player {
namespace {

using namespace std::literals;

constexpr std::string_view kHead = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
// "歌手" and "月亮" as the lyric query carries them.
constexpr std::string_view kLyricQuery = "song=%e6%9c%88%e4%ba%ae&singer=%e6%ad%8c%e6%89%8b";

ovix::test::HttpResponse Music(std::string_view singer, std::string_view song) {
  return {.body = std::string(kHead) + "<INFO type=\"music\"><song>" + std::string(song) +
                  "</song><singer>" + std::string(singer) + "</singer></INFO>"};
}

ovix::test::HttpResponse Lyric() {
  return {.body =
              std::string(kHead) +
              "<INFO type=\"lrc\"><time_lyrics>[00:01]第一行\n[00:03]第二行</time_lyrics></INFO>"};
}

ovix::test::HttpResponse Unknown() {
  return {.body = std::string(kHead) + "<INFO type=\"\"/>"};
}

PlayItem Item(const std::wstring& url, const char* content_id, const char* singer = "",
              const char* song = "") {
  PlayItem item;
  base::CopyText(item.url, base::ToNarrow(url));
  base::CopyText(item.content_id, content_id);
  base::CopyText(item.singer, base::ToNarrow(base::FromUtf8(singer)));
  base::CopyText(item.song, base::ToNarrow(base::FromUtf8(song)));
  return item;
}

// The player's look-up with its real neighbours: Seekra from the program folder, Cantil through
// the registry, and the content server on the loopback address.
class ContentQueryTest : public testing::Test {
 protected:
  void SetUp() override {
    test::ClearContentCache();
    ovix::test::SetService(base::Service::kContentInfo, server_.host());
    parent_ = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                              nullptr, nullptr, nullptr);
    ASSERT_TRUE(lyric_window_.CreateLyricWnd(parent_, marlet_));
    ASSERT_TRUE(query_.CreateSeekra(base::ProgramFolder()));
  }
  void TearDown() override {
    query_.Uninit();
    DestroyWindow(parent_);
  }

  void Play(const PlayItem& item) {
    query_.Reset();
    query_.CheckAudioMedia(item);
  }

  size_t RequestsFor(std::string_view query) const {
    size_t count = 0;
    for (const auto& request : server_.requests()) {
      count += request.target.find(query) != std::string::npos;
    }
    return count;
  }

  ovix::test::HttpServer server_;
  test::RecordingMarlet marlet_;
  HWND parent_ = nullptr;
  LyricWindow lyric_window_;
  PlayState state_ = PlayState::kOpening;
  int singers_found_ = 0;
  int lyrics_shown_ = 0;
  ContentQuery query_{marlet_, lyric_window_,
                      ContentQuery::Host{.play_state = [this] { return state_; },
                                         .singer_found = [this] { ++singers_found_; },
                                         .lyric_shown = [this] { ++lyrics_shown_; }}};
  const std::wstring song_ = ovix::test::FixturePath(L"song.wma");
};

TEST(AudioMediaTest, GoesByTheExtensionInAnyCase) {
  EXPECT_TRUE(IsAudioUrl("C:\\music\\SONG.MP3"));
  EXPECT_TRUE(IsAudioUrl("http://host/a.wma?x=1.avi"));
  EXPECT_TRUE(IsAudioUrl("D:\\a.b\\tune.Midi"));
  EXPECT_FALSE(IsAudioUrl("C:\\films\\clip.mp4"));
  EXPECT_FALSE(IsAudioUrl("C:\\mp3\\noextension"));
  EXPECT_FALSE(IsAudioUrl(""));
}

TEST(ContentQueryCreateTest, SaysWhichStepFailed) {
  const std::wstring program = base::ProgramFolder();
  struct Case {
    const wchar_t* library;  // copied in as Seekra.dll
    const char* line;
  };
  const Case cases[] = {
      {nullptr, "OVIX: LoadLibrary \"Seekra.dll\" failed."},
      {L"sqlite3dll.dll", "OVIX: Get function DllGetClassObject of Seekra failed."},
      {L"Cantil.dll", "OVIX: call DllGetClassObject of Seekra failed."},
  };
  for (const Case& step : cases) {
    const ovix::test::TemporaryFolder folder;
    if (step.library) {
      ASSERT_TRUE(
          CopyFileW((program + step.library).c_str(), (folder / L"Seekra.dll").c_str(), FALSE));
    }
    test::RecordingMarlet marlet;
    LyricWindow lyric_window;
    ContentQuery query(marlet, lyric_window,
                       {.play_state = [] { return PlayState::kReady; },
                        .singer_found = [] {},
                        .lyric_shown = [] {}});
    EXPECT_FALSE(query.CreateSeekra(folder.path())) << step.line;
    EXPECT_EQ(marlet.log, std::vector<std::string>{step.line});
  }
}

TEST_F(ContentQueryTest, AnItemWithSingerAndSongAsksByThemAndACachedLyricComesAtOnce) {
  server_.Route("/vrn6_cid_resinfo", Lyric());
  state_ = PlayState::kPlaying;
  Play(Item(song_, "C1", "歌手", "月亮"));
  EXPECT_TRUE(query_.audio());
  EXPECT_EQ(query_.known_singer(), L"歌手");
  ASSERT_TRUE(ovix::test::WaitUntil([&] { return lyrics_shown_ == 1; }));
  EXPECT_EQ(RequestsFor(kLyricQuery), 1u);
  EXPECT_EQ(RequestsFor("cid="), 0u);
  EXPECT_EQ(marlet_.LinesSaying("OVIX: Get lyric okay, display it."), 1u);

  // Seekra has it now: it is shown inside the call, with nothing asked online.
  Play(Item(song_, "C1", "歌手", "月亮"));
  EXPECT_EQ(lyrics_shown_, 2);
  EXPECT_EQ(server_.requests().size(), 1u);

  // Not audio: nothing is asked.
  Play(Item(L"C:\\films\\clip.mp4", "C1", "歌手", "月亮"));
  EXPECT_FALSE(query_.audio());
  ovix::test::PumpFor(300ms);
  EXPECT_EQ(lyrics_shown_, 2);
  EXPECT_EQ(server_.requests().size(), 1u);
}

TEST_F(ContentQueryTest, AnUnknownFileIsAskedByItsIdAndItsMusicAnswerLeadsToTheLyric) {
  server_.Route("/vrn6_cid_resinfo", [](const ovix::test::HttpRequest& request) {
    return request.Query("cid").empty() ? Lyric() : Music("歌手", "月亮");
  });
  state_ = PlayState::kPlaying;
  Play(Item(song_, "C2"));
  ASSERT_TRUE(ovix::test::WaitUntil([&] { return lyrics_shown_ == 1; }));
  EXPECT_EQ(RequestsFor("cid=C2"), 1u);
  EXPECT_EQ(RequestsFor(kLyricQuery), 1u);
  EXPECT_EQ(query_.known_singer(), L"歌手");
  EXPECT_EQ(singers_found_, 1);

  // Cached as music now: the next play asks only for the lyric, which is cached too.
  Play(Item(song_, "C2"));
  EXPECT_EQ(lyrics_shown_, 2);
  EXPECT_EQ(server_.requests().size(), 2u);
  EXPECT_EQ(marlet_.LinesSaying("OVIX: QueryLyric."), 1u);
}

TEST_F(ContentQueryTest, AKnownSingerKeepsWhatFits255AnsiBytes) {
  std::string singer;
  for (int i = 0; i < 130; ++i) singer += "歌";
  server_.Route("/vrn6_cid_resinfo", [&](const ovix::test::HttpRequest& request) {
    return request.Query("cid").empty() ? Lyric() : Music(singer, "月亮");
  });
  Play(Item(song_, "C6"));
  ASSERT_TRUE(ovix::test::WaitUntil([&] { return lyrics_shown_ == 1; }));
  // Two bytes each in the Chinese code page.
  EXPECT_EQ(query_.known_singer(), std::wstring(127, L'歌'));
}

TEST_F(ContentQueryTest, AnswersForAnEarlierItemAndMusicForALyricAreLeftAlone) {
  server_.Route("/vrn6_cid_resinfo", [](const ovix::test::HttpRequest& request) {
    if (request.Query("cid") == "SLOW") {
      ovix::test::HttpResponse late = Music("歌手", "月亮");
      late.delay = 500ms;
      return late;
    }
    // Whatever is asked by singer and song, the server names a song.
    return Music("歌手", "月亮");
  });
  Play(Item(song_, "SLOW"));
  Play(Item(L"C:\\films\\clip.avi", ""));
  ASSERT_TRUE(ovix::test::WaitUntil([&] { return RequestsFor("cid=SLOW") == 1; }));
  ovix::test::PumpFor(1000ms);
  EXPECT_EQ(RequestsFor("singer="), 0u);
  EXPECT_EQ(marlet_.LinesSaying("OVIX: GetContentCallback for an earlier item, ignored."), 1u);

  Play(Item(song_, "C3", "歌手", "月亮"));
  ASSERT_TRUE(ovix::test::WaitUntil([&] { return RequestsFor(kLyricQuery) == 1; }));
  ovix::test::PumpFor(1000ms);
  EXPECT_EQ(RequestsFor(kLyricQuery), 1u);
  EXPECT_EQ(lyrics_shown_, 0);
}

TEST_F(ContentQueryTest, AWindowsMediaFileIsAskedByItsTagsOnce) {
  server_.Route("/vrn6_cid_resinfo", [](const ovix::test::HttpRequest& request) {
    return request.Query("cid").empty() ? Lyric() : Unknown();
  });
  state_ = PlayState::kPaused;
  Play(Item(song_, "C4"));
  ASSERT_TRUE(ovix::test::WaitUntil([&] { return lyrics_shown_ == 1; }));
  EXPECT_EQ(RequestsFor(kLyricQuery), 1u);
  EXPECT_EQ(query_.known_singer(), L"歌手");
  EXPECT_EQ(singers_found_, 1);

  // A second unknown answer for the same item doesn't read the tags again, so the lyric, cached
  // by now, is not shown again.
  query_.GetContentCallback(L"C4", vrnCT_Unknown, nullptr);
  EXPECT_EQ(lyrics_shown_, 1);

  // Without tags the look-up ends after the unknown answer.
  Play(Item(ovix::test::FixturePath(L"plain.wma"), "C5"));
  ASSERT_TRUE(ovix::test::WaitUntil([&] {
    return marlet_.LinesSaying("OVIX: GetContentCallback return unknown, query lyric by ID3.") == 3;
  }));
  ovix::test::PumpFor(500ms);
  EXPECT_EQ(server_.requests().size(), 3u);
  EXPECT_EQ(lyrics_shown_, 1);
  EXPECT_TRUE(query_.known_singer().empty());
}

}  // namespace
}  // namespace ovix::player
