#include "seekra/content_record.h"

#include <gtest/gtest.h>

#include "seekra/query_url.h"

namespace ovix::seekra {
namespace {

TEST(ContentRecordTest, UnwrapsMarkedTextAndLeavesTheRest) {
  const std::pair<const wchar_t*, const wchar_t*> kCases[] = {
      {L"[!CDATA[ word ]]", L"word"},
      {L"x[!cdata[\tmany words\n]]y", L"many words"},
      {L"[!CDATA[ open only", L"[!CDATA[ open only"},
      {L"]] [!CDATA[ closed first", L""},
      {L"  plain  ", L"  plain  "},
  };
  for (const auto& [text, expected] : kCases) EXPECT_EQ(UnwrapCData(text), expected) << text;
}

TEST(ContentRecordTest, FillsRecordsByExactNamesAndLinksInNameOrder) {
  NameValueMap table = {
      {L"cid", L"C1"}, {L"song", L"S"}, {L"Singer", L"wrong case"}, {L"tag", L"T"}};
  const auto music = std::get<MusicRecord>(FillRecord(ContentKind::kMusic, table));
  EXPECT_EQ(music.cid, L"C1");
  EXPECT_EQ(music.song, L"S");
  EXPECT_EQ(music.singer, L"");
  EXPECT_EQ(music.tag, L"T");

  table.clear();
  for (int i = 0; i < 11; ++i) table[L"piclink" + std::to_wstring(i)] = L"l" + std::to_wstring(i);
  table[L"PicLinkExtra"] = L"x";
  const auto movie = std::get<MovieRecord>(FillRecord(ContentKind::kMovie, table));
  ASSERT_EQ(movie.picture_links.size(), 12u);
  EXPECT_EQ(movie.picture_links[0], L"x");
  EXPECT_EQ(movie.picture_links[3], L"l10");

  EXPECT_EQ(KindOfWord(L"Music"), ContentKind::kMusic);
  EXPECT_EQ(KindOfWord(L"LRC"), ContentKind::kLyric);
  EXPECT_EQ(KindOfWord(L"soft"), ContentKind::kSoftware);
  EXPECT_EQ(KindOfWord(L"video"), std::nullopt);
  EXPECT_EQ(SplitLyricKey(L"A@B@C").singer, L"A");
  EXPECT_EQ(SplitLyricKey(L"A@B@C").song, L"B@C");
  EXPECT_EQ(SplitLyricKey(L"0123ABCD").song, L"0123ABCD");
}

TEST(QueryUrlTest, EscapesWhatCouldChangeTheRequest) {
  const std::wstring base = L"http://127.0.0.1:81";
  EXPECT_EQ(ContentQueryUrl(base, L"0123456789ABCDEF"),
            L"http://127.0.0.1:81/vrn6_cid_resinfo?cid=0123456789ABCDEF");
  EXPECT_EQ(ContentQueryUrl(base, L"a&b=c#d 中"),
            L"http://127.0.0.1:81/vrn6_cid_resinfo?cid=a%26b%3Dc%23d%20%E4%B8%AD");
  EXPECT_EQ(ContentQueryUrl(L"", L"ABC"), L"");

  const struct {
    const wchar_t *title, *ed2k, *torrent, *tail;
  } kPeerCases[] = {
      {L"", L"e", L"t", L""},
      {L"T 1", L"", L"t", L"&title=T%201"},
      {L"T", L"e&", L"", L"&title=T&ed2k=e%26"},
      {L"T", L"e", L"t/x", L"&title=T&infoid=e&torrenttitle=t%2Fx"},
  };
  for (const auto& test : kPeerCases) {
    EXPECT_EQ(PeerQueryUrl(base, L"C", test.title, test.ed2k, test.torrent),
              base + L"/vrn6_cid_resinfo?cid=C" + test.tail);
  }

  EXPECT_EQ(LyricQueryUrl(base, L"ab", L"中"),
            base + L"/vrn6_cid_resinfo?song=%e4%b8%ad&singer=%61%62");
  // 342 three-byte characters are 1026 bytes: the value stops at the last whole one, 1023 bytes.
  const std::wstring encoded = EncodeLyricValue(std::wstring(342, L'中'));
  EXPECT_EQ(encoded.size(), 1023u * 3);
  EXPECT_EQ(encoded.substr(encoded.size() - 9), L"%e4%b8%ad");

  EXPECT_EQ(UploadBody(L"C&1", L"movie", L"<a b=\"1+1%\"/>"),
            L"cid=C%261&type=movie&xml_content=<a b=\"1%2B1%25\"/>");
}

}  // namespace
}  // namespace ovix::seekra
