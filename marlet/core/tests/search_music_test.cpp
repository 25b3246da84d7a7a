#include "marlet/core/search_music.h"

#include <gtest/gtest.h>

#include "common/base/services.h"
#include "common/base/text.h"
#include "marlet/core/net_session.h"
#include "marlet/core/tests/result_window.h"
#include "tests/support/files.h"
#include "tests/support/http_server.h"
#include "tests/support/wait.h"

namespace ovix::marlet {
namespace {

using namespace std::literals;

std::string Gbk(std::wstring_view text) {
  return base::ToNarrow(text, base::kCodePageGbk);
}

class SearchMusicTest : public testing::Test {
 protected:
  void SetUp() override {
    test::SetService(base::Service::kMusic, server_.host());
    test::SetService(base::Service::kMovie, server_.host());
    ASSERT_EQ(search_.Start(), 1);
  }

  // Runs one request against an answer and waits for its result; the answer's request target.
  std::string Ask(const std::string& path, const std::string& answer,
                  const std::function<void()>& request) {
    server_.Route(path, {.body = answer});
    const size_t before = window_.results.size();
    const size_t asked = server_.requests().size();
    request();
    EXPECT_TRUE(test::WaitUntil([&] { return window_.results.size() > before; }));
    last_ = window_.results.back();
    return server_.requests().size() > asked ? server_.requests().back().target : "";
  }

  test::HttpServer server_;
  CSearchMusic search_;
  ResultWindow window_{search_};
  ResultWindow::Result last_{};
};

TEST_F(SearchMusicTest, MusicSearchesSendTheirRequestsAndReadTheirAnswers) {
  EXPECT_EQ(Ask("/vrn6_music_plugin", "<totalnum>57</totalnum>",
                [&] { search_.SearchMusicCount(L"中文 R&B"); }),
            "/vrn6_music_plugin?search=%D6%D0%CE%C4+R%26B");
  EXPECT_EQ(last_.kind, kKindMusicCount);
  EXPECT_EQ(last_.code, kDownloadSucceeded);
  EXPECT_EQ(search_.SearchCountCallback(), 57);
  for (const auto& [answer, count] : {std::pair("<totalnum>12abc</totalnum>", 12),
                                      std::pair("<totalnum/>", 0), std::pair("<totalnum>5", 0)}) {
    Ask("/vrn6_music_plugin", answer, [&] { search_.SearchMusicCount(L"x"); });
    EXPECT_EQ(search_.SearchCountCallback(), count) << answer;
  }

  const std::string page =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><Music>"
      "<MusicInfo><cid>c1</cid><title><![CDATA[晴天]]></title><singer><![CDATA[周杰伦]]></singer>"
      "<album><![CDATA[叶惠美]]></album><time>4:29</time><size>4.1M</size>"
      "<mtvpreview>m1</mtvpreview></MusicInfo>"
      "<Other/><MusicInfo><cid><![CDATA[c2]]></cid><title>plain</title>"
      "<singer><![CDATA[R&B]]></singer></MusicInfo></Music>";
  EXPECT_EQ(Ask("/vrn6_music_plugin", page, [&] { search_.SearchMusicPage(L"晴天", 20, 20); }),
            "/vrn6_music_plugin?search=%C7%E7%CC%EC&begin=20&num=20");
  EXPECT_EQ(last_.kind, kKindMusicPage);
  std::vector<MusicSearchItem> items;
  EXPECT_EQ(search_.MusicListCallback(nullptr), -1);
  EXPECT_EQ(search_.MusicListCallback(&items), 0);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].cid, L"c1");
  EXPECT_EQ(items[0].title, L"晴天");
  EXPECT_EQ(items[0].singer, L"周杰伦");
  EXPECT_EQ(items[0].album, L"叶惠美");
  EXPECT_EQ(items[0].time, L"4:29");
  EXPECT_EQ(items[0].size, L"4.1M");
  EXPECT_EQ(items[0].mtvpreview, L"m1");
  EXPECT_EQ(items[1].cid, L"") << "a cid must be text";
  EXPECT_EQ(items[1].title, L"") << "a title must be CDATA";
  EXPECT_EQ(items[1].singer, L"R&B");
}

TEST_F(SearchMusicTest, APlayUrlAnswerFillsItsRecordOnlyUnderItsOwnRoot) {
  const std::string answer =
      "<Info><cid>12</cid><cdnCid>34</cdnCid><speedurl>aHR0cDovL3MvYQ==</speedurl>"
      "<singer><![CDATA[周杰伦]]></singer><song><![CDATA[晴天]]></song></Info>";
  EXPECT_EQ(Ask("/vrn6_mp3_url", answer, [&] { search_.GetMusicPlayURL(L"12", 0x1234); }),
            "/vrn6_mp3_url?cid=12");
  EXPECT_EQ(last_.kind, kKindMusicUrl);
  EXPECT_EQ(last_.cookie, 0x1234);
  MusicUrlInfo info;
  EXPECT_EQ(search_.MusicPlayURLCallback(info), 1);
  EXPECT_EQ(info.cid, L"12");
  EXPECT_EQ(info.cdnCid, L"34");
  EXPECT_EQ(info.speedurl, L"aHR0cDovL3MvYQ==");
  EXPECT_EQ(info.cdnurl, L"");
  EXPECT_EQ(info.singer, L"周杰伦");
  EXPECT_EQ(info.song, L"晴天");

  Ask("/vrn6_mp3_url", "<info><cid>99</cid></info>", [&] { search_.GetMusicPlayURL(L"99", 1); });
  MusicUrlInfo untouched;
  EXPECT_EQ(search_.MusicPlayURLCallback(untouched), 0);
  EXPECT_EQ(untouched.cid, L"");
}

TEST_F(SearchMusicTest, SuggestionsAppendEveryWord) {
  const std::wstring base = server_.Url(L"/ovix_complete?ac=");
  EXPECT_EQ(
      Ask("/ovix_complete",
          "<Suggest><SuggestWord>中文歌</SuggestWord><Other>x</Other><SuggestWord/></Suggest>",
          [&] { search_.SearchSuggest(base, L"中 文", 9); }),
      "/ovix_complete?ac=%D6%D0+%CE%C4&from=ovix");
  EXPECT_EQ(last_.kind, kKindSuggest);
  std::vector<std::wstring> words{L"kept"};
  EXPECT_EQ(search_.SearchSuggestCallback(&words), 1);
  EXPECT_EQ(words, (std::vector<std::wstring>{L"kept", L"中文歌", L""}));

  Ask("/ovix_complete", "<suggest><SuggestWord>a</SuggestWord></suggest>",
      [&] { search_.SearchSuggest(base, L"a", 9); });
  EXPECT_EQ(search_.SearchSuggestCallback(&words), 0);
  EXPECT_EQ(words.size(), 3u);

  const size_t asked = server_.requests().size();
  search_.SearchSuggest(base, L"", 9);
  search_.SearchSuggest(base, nullptr, 9);
  test::PumpFor(200ms);
  EXPECT_EQ(server_.requests().size(), asked);
  EXPECT_EQ(window_.results.size(), 2u);
}

TEST_F(SearchMusicTest, MovieAnswersInTheAnsiCodePageKeepAmpersandsAsTheyCame) {
  EXPECT_EQ(Ask("/fcg-bin/gu.fcgi", Gbk(L"<url><wmv>http://v/电影.wmv?x=1&y=2</wmv></url>"),
                [&] { search_.GetMoviePlayURL(L"123:45", 7); }),
            "/fcg-bin/gu.fcgi?mid=123&sid=45");
  EXPECT_EQ(last_.kind, kKindMoviePlayUrl);
  std::wstring url = L"before";
  EXPECT_EQ(search_.MoviePlayURLCallback(url), 1);
  EXPECT_EQ(url, L"http://v/电影.wmv?x=1&y=2");
  Ask("/fcg-bin/gu.fcgi", "<url><wmv>http://v/b?x=1&amp;y=2</wmv></url>",
      [&] { search_.GetMoviePlayURL(L"1:2", 7); });
  EXPECT_EQ(search_.MoviePlayURLCallback(url), 1);
  EXPECT_EQ(url, L"http://v/b?x=1&amp;y=2");

  const std::string info =
      Gbk(L"<?xml version=\"1.0\" encoding=\"gbk\"?><movie><actor>刘德华</actor>"
          L"<brief_desc>简介 "
          L"&lt;b&gt;</brief_desc><director>张艺谋</director><imgfmt>2</imgfmt></movie>");
  EXPECT_EQ(Ask("/fcg-bin/gm.fcgi", info, [&] { search_.RequestMovieInfo(L"123", 8); }),
            "/fcg-bin/gm.fcgi?mid=123");
  EXPECT_EQ(last_.kind, kKindMovieInfo);
  MovieDescription description;
  EXPECT_EQ(search_.MovieInfoCallback(description), 1);
  EXPECT_EQ(description.actors, L"刘德华");
  EXPECT_EQ(description.description, L"简介 &lt;b&gt;");
  EXPECT_EQ(description.director, L"张艺谋");
  EXPECT_EQ(description.picture_format, 2);

  Ask("/fcg-bin/gm.fcgi", "<movie><actor>x</movie>", [&] { search_.RequestMovieInfo(L"1", 8); });
  MovieDescription untouched{.director = L"kept"};
  EXPECT_EQ(search_.MovieInfoCallback(untouched), 0);
  EXPECT_EQ(untouched.director, L"kept");
  EXPECT_EQ(untouched.actors, L"");

  // A format given without a number is no picture; one not given keeps the catalogue's.
  for (const auto& [answer, format] :
       {std::pair("<movie><imgfmt/></movie>", 0), std::pair("<movie><imgfmt>x</imgfmt></movie>", 0),
        std::pair("<movie><actor>a</actor></movie>", 3)}) {
    Ask("/fcg-bin/gm.fcgi", answer, [&] { search_.RequestMovieInfo(L"1", 8); });
    MovieDescription known{.picture_format = 3};
    EXPECT_EQ(search_.MovieInfoCallback(known), 1) << answer;
    EXPECT_EQ(known.picture_format, format) << answer;
  }
}

TEST_F(SearchMusicTest, RequestsThatCannotBeMadeFailAtOnceAndParseNothing) {
  const size_t asked = server_.requests().size();
  for (const std::wstring& id : {L"12345"s, L"1:" + std::wstring(62, L'9')}) {
    Ask("/fcg-bin/gu.fcgi", "<url><wmv>x</wmv></url>", [&] { search_.GetMoviePlayURL(id, 3); });
    EXPECT_EQ(last_.code, kDownloadOpenFailed) << id.size();
    std::wstring url = L"kept";
    EXPECT_EQ(search_.MoviePlayURLCallback(url), 0);
    EXPECT_EQ(url, L"kept");
  }
  test::SetService(base::Service::kMusic, L"");
  Ask("/vrn6_music_plugin", "<totalnum>5</totalnum>", [&] { search_.SearchMusicCount(L"x"); });
  EXPECT_EQ(last_.code, kDownloadOpenFailed);
  EXPECT_EQ(search_.SearchCountCallback(), 0);
  EXPECT_EQ(server_.requests().size(), asked);

  test::SetService(base::Service::kMusic, server_.host());
  server_.Route("/vrn6_mp3_url", {.status = 500, .body = "<Info><cid>1</cid></Info>"});
  search_.GetMusicPlayURL(L"1", 0);
  ASSERT_TRUE(test::WaitUntil([&] { return window_.results.size() == 4; }));
  EXPECT_EQ(window_.results.back().code, kDownloadBadStatus);
  MusicUrlInfo info;
  EXPECT_EQ(search_.MusicPlayURLCallback(info), 0);
}

TEST(XmlNodeTest, EscapesAmpersandsOutsideCdataOnly) {
  EXPECT_EQ(EscapeAmpersands(L"<a>x&y</a><![CDATA[R&B]]>&amp;"),
            L"<a>x&amp;y</a><![CDATA[R&B]]>&amp;amp;");
  EXPECT_EQ(EscapeAmpersands(L"<![CDATA[open & unclosed"), L"<![CDATA[open & unclosed");
  XmlNode node;
  EXPECT_FALSE(node.LoadXML(L"<a><b></a>", L"a"));
  EXPECT_FALSE(node.LoadXML(L"", L"a"));
  std::wstring text = L"x";
  EXPECT_FALSE(node.GetChildText(text));
  ASSERT_TRUE(node.LoadXML(L"<a>one<![CDATA[two]]>three</a>", L"a"));
  EXPECT_TRUE(node.IsNamed());
  EXPECT_TRUE(node.GetChildText(text));
  EXPECT_EQ(text, L"three");
  EXPECT_TRUE(node.GetChildCData(text));
  EXPECT_EQ(text, L"two");
}

}  // namespace
}  // namespace ovix::marlet
