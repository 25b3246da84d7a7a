// The engine's torrent, ed2k and server exports as the service calls them: the library beside the
// program, bound by name.

#include <gtest/gtest.h>

#include <cstring>

#include "common/base/bytes.h"
#include "common/base/handle.h"
#include "common/base/module.h"
#include "common/base/text.h"
#include "common/interfaces/dunmere.h"
#include "tests/support/files.h"

namespace ovix::dunmere {
namespace {

class PeerExportsTest : public testing::Test {
 protected:
  template <class Function>
  Function* Get(const char* name) {
    Function* function = nullptr;
    base::BindExport(library_.get(), name, function);
    if (!function) throw std::runtime_error(name);
    return function;
  }

  std::string CountedText(const uint8_t* field) {
    uint32_t length = 0;
    std::memcpy(&length, field, 4);
    return std::string(reinterpret_cast<const char*>(field + 4), length);
  }

  const base::UniqueModule library_{LoadLibraryW((base::ProgramFolder() + L"Dunmere.dll").c_str())};
  test::TemporaryFolder folder_;
};

TEST_F(PeerExportsTest, HandsATorrentOutAsOneBlockOfFixedLayout) {
  // The title and a file name in UTF-8, which the record holds in the ANSI code page.
  const std::string title = base::ToUtf8(L"\u6b4c\u66f2");
  const std::string info = "d5:filesld6:lengthi5e4:pathl1:a5:b.txteed6:lengthi7e4:pathl" +
                           std::to_string(title.size()) + ":" + title + "eee4:name" +
                           std::to_string(title.size()) + ":" + title +
                           "12:piece lengthi16384e6:pieces0:e";
  const std::string torrent =
      "d8:announce9:http://a/4:info" + info + "9:publisher2:me13:publisher-url9:http://p/e";
  const std::wstring path = folder_ / L"t.torrent";
  test::WriteWholeFile(path, torrent);
  const std::string narrow = base::ToNarrow(path);
  const uint8_t* record = nullptr;
  ASSERT_EQ(Get<fn::parse_seed_file>("parse_seed_file")(
                narrow.c_str(), static_cast<int32_t>(narrow.size()), &record),
            0);
  ASSERT_TRUE(record);
  // The head field by field, at the offsets that a caller of each target reads.
  struct Layout {
    size_t file_count, files, tracker_count, trackers, publisher_length, publisher_url_length;
  };
#if defined(_WIN64)
  constexpr Layout at{1048, 1056, 1064, 1072, 1080, 9276};
#else
  constexpr Layout at{1048, 1052, 1056, 1060, 1064, 9260};
#endif
  static_assert(seed_record::kFiles == at.files && seed_record::kTrackers == at.trackers &&
                seed_record::kPublisherUrlLength == at.publisher_url_length);
  const std::string ansi_title = base::ToNarrow(L"\u6b4c\u66f2");
  EXPECT_EQ(CountedText(record + 20), ansi_title);
  uint32_t count = 0, trackers = 0;
  const uint8_t* files = nullptr;
  const uint8_t* tracker_entries = nullptr;
  std::memcpy(&count, record + at.file_count, 4);
  std::memcpy(&files, record + at.files, sizeof(files));
  std::memcpy(&trackers, record + at.tracker_count, 4);
  std::memcpy(&tracker_entries, record + at.trackers, sizeof(tracker_entries));
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(trackers, 1u);
  ASSERT_TRUE(files && tracker_entries);
  EXPECT_EQ(CountedText(record + at.publisher_length), "me");
  EXPECT_EQ(CountedText(record + at.publisher_url_length), "http://p/");
  // Files of 1296 bytes: u64 size, u32 length and 256 bytes of name, u32 length and 1024 of path.
  const uint8_t* second = files + 1296;
  uint64_t size = 0;
  std::memcpy(&size, second, 8);
  EXPECT_EQ(size, 7u);
  EXPECT_EQ(CountedText(second + 8), ansi_title);
  EXPECT_EQ(CountedText(second + 12 + 256), ansi_title + "\\" + ansi_title);
  EXPECT_EQ(CountedText(tracker_entries), "http://a/");
  EXPECT_EQ(Get<fn::release_seed_file_info>("release_seed_file_info")(record), 0);

  // A torrent whose file would leave its folder is not read at all.
  test::WriteWholeFile(path, "d4:infod5:filesld6:lengthi1e4:pathl2:..1:xeee4:name1:aee");
  EXPECT_NE(Get<fn::parse_seed_file>("parse_seed_file")(
                narrow.c_str(), static_cast<int32_t>(narrow.size()), &record),
            0);
}

TEST_F(PeerExportsTest, ReadsEd2kLinksAndKeepsTheServerList) {
  const std::string link = "ed2k://|file|a%20b.mp3|99|00112233445566778899AABBCCDDEEFF|/";
  uint8_t ed2k[kEd2kRecordSize] = {};
  const auto parse = Get<fn::parse_ed2k_url>("parse_ed2k_url");
  ASSERT_NE(parse(link.c_str(), static_cast<int32_t>(link.size()), ed2k), 0);
  EXPECT_EQ(base::ByteReader(ed2k).Read<uint64_t>(), 99u);
  EXPECT_STREQ(reinterpret_cast<const char*>(ed2k + ed2k_record::kName), "a b.mp3");
  EXPECT_EQ(ed2k[ed2k_record::kHash + 15], 0xFF);
  const std::string escaping = "ed2k://|file|..%5Ca.mp3|99|00112233445566778899AABBCCDDEEFF|/";
  EXPECT_EQ(parse(escaping.c_str(), -1, ed2k), 0);

  const std::string server = "ed2k://|server|10.1.2.3|4661|/";
  char host[64] = {};
  int32_t host_length = 0, port = 0;
  const auto parse_server = Get<fn::parse_ed2k_server_url>("parse_ed2k_server_url");
  ASSERT_NE(parse_server(server.c_str(), -1, host, 64, &host_length, &port), 0);
  EXPECT_EQ(std::string(host, static_cast<size_t>(host_length)), "10.1.2.3");
  EXPECT_EQ(port, 4661);
  EXPECT_EQ(parse_server(server.c_str(), -1, host, 8, &host_length, &port), 0);

  const int32_t first = Get<fn::add_emule_server>("add_emule_server")("one.test", 4661, "One");
  const int32_t second =
      Get<fn::add_emule_server_byLink>("add_emule_server_byLink")(server.c_str());
  ASSERT_NE(first, 0);
  ASSERT_NE(second, 0);
  EXPECT_EQ(Get<fn::add_emule_server>("add_emule_server")("bad host", 4661, ""), 0);
  EXPECT_EQ(Get<fn::get_emule_server_count>("get_emule_server_count")(), 2);
  uint8_t records[2 * kEmuleServerRecordSize] = {};
  // Room for one record fills one.
  EXPECT_EQ(Get<fn::get_emule_server_list>("get_emule_server_list")(records, 1), 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(records + 132), "one.test:4661");
  EXPECT_STREQ(reinterpret_cast<const char*>(records + 4), "One");
  char text[64] = {};
  const auto link_of = Get<fn::get_ed2k_server_link>("get_ed2k_server_link");
  ASSERT_NE(link_of(second, text, 64), 0);
  EXPECT_EQ(std::string(text), server);
  EXPECT_EQ(link_of(second, text, 10), 0);
  // No server is ever connected without the eMule network.
  EXPECT_EQ(Get<fn::number_setting>("connect_emule_server")(first), 0);
  EXPECT_NE(Get<fn::delete_emule_server>("delete_emule_server")(first), 0);
  EXPECT_EQ(Get<fn::delete_emule_server>("delete_emule_server")(first), 0);
  EXPECT_EQ(Get<fn::get_emule_server_count>("get_emule_server_count")(), 1);
}

}  // namespace
}  // namespace ovix::dunmere
