// The engine's readers of torrents and ed2k links, on bytes made here.

#include <gtest/gtest.h>

#include "common/base/encoding.h"
#include "platform/dunmere/ed2k_link.h"
#include "platform/dunmere/seed_file.h"
#include "platform/dunmere/server_list.h"

namespace ovix::dunmere {
namespace {

std::optional<ParsedSeed> Parse(std::string_view bencoded) {
  return ParseSeed(base::AsBytes(bencoded));
}

TEST(SeedFileTest, ReadsFilesTrackersAndTheInfoBytes) {
  const std::string info =
      "d5:filesld6:lengthi3e4:pathl3:sub5:a.txteed6:lengthi0e4:pathl5:b.bineee"
      "4:name5:album12:piece lengthi16384e6:pieces0:e";
  const std::string torrent =
      "d8:announce9:http://a/13:announce-listll9:http://b/el9:http://a/ee"
      "9:publisher3:Bob4:info" +
      info + "e";
  const auto seed = Parse(torrent);
  ASSERT_TRUE(seed);
  EXPECT_EQ(base::AsText(seed->info), info);
  const SeedDescription& d = seed->description;
  EXPECT_EQ(d.title, "album");
  ASSERT_EQ(d.files.size(), 2u);
  EXPECT_EQ(d.files[0].path, "album\\sub\\a.txt");
  EXPECT_EQ(d.files[0].name, "a.txt");
  EXPECT_EQ(d.files[0].size, 3u);
  EXPECT_EQ(d.files[1].path, "album\\b.bin");
  EXPECT_EQ(d.trackers, (std::vector<std::string>{"http://b/", "http://a/"}));
  EXPECT_EQ(d.publisher, "Bob");

  const auto single = Parse("d4:infod6:lengthi7e4:name5:a.mp310:name.utf-85:b.mp3ee");
  ASSERT_TRUE(single);
  EXPECT_EQ(single->description.files[0].path, "b.mp3");
  EXPECT_EQ(single->description.files[0].size, 7u);
  EXPECT_TRUE(single->description.trackers.empty());
}

TEST(SeedFileTest, RefusesWhatIsNotAWholeBoundedTorrent) {
  const std::string deep = std::string(40, 'l') + std::string(40, 'e');
  for (const std::string& bytes : {
           std::string(""),
           std::string("d4:infod6:lengthi7e4:name1:aee trailing"),
           std::string("d4:infod6:lengthi7e4:name1:ae"),    // unclosed
           std::string("d4:infod6:lengthi-7e4:name1:aee"),  // negative size
           std::string("d4:infod6:lengthi7e4:name0:ee"),    // no title
           std::string("d4:infod4:name1:aee"),              // no size
           std::string("d4:infod6:lengthi1234567890123456789e4:name1:aee"),
           std::string("d4:infod5:filesle4:name1:aee"),  // no files
           std::string("d4:infod5:filesld6:lengthi1e4:pathleee4:name1:aee"),
           std::string("d4:infod5:filesld6:lengthi1e4:pathl0:eee4:name1:aee"),
           std::string("d4:infod6:lengthi7e4:name99:aee"),  // string past the end
           std::string("d4:info") + deep + "e",
       }) {
    EXPECT_FALSE(Parse(bytes)) << bytes;
  }
  std::string many = "d4:infod5:filesl";
  for (size_t i = 0; i <= kMostSeedFiles; ++i) many += "d6:lengthi1e4:pathl1:aee";
  EXPECT_FALSE(Parse(many + "e4:name1:aee"));
}

TEST(Ed2kLinkTest, ReadsFileAndServerLinks) {
  const auto file =
      ParseEd2kFileLink("ed2k://|file|My%20Song.mp3|4000000|0123456789ABCDEF0123456789abcdef|/");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->name, "My Song.mp3");
  EXPECT_EQ(file->size, 4000000u);
  EXPECT_EQ(base::ToHex(file->hash), "0123456789ABCDEF0123456789ABCDEF");
  EXPECT_TRUE(ParseEd2kFileLink("ED2K://|FILE|a|1|0123456789ABCDEF0123456789abcdef|h=X|/"));

  for (const char* bad : {
           "ed2k://|file|a|0|0123456789ABCDEF0123456789abcdef|/",
           "ed2k://|file|a|1|0123456789ABCDEF0123456789abcde|/",
           "ed2k://|file|a|1|0123456789ABCDEF0123456789abcdeg|/",
           "ed2k://|file||1|0123456789ABCDEF0123456789abcdef|/",
           "ed2k://|file|a|99999999999999999999|0123456789ABCDEF0123456789abcdef|/",
           "ed2k://|server|1.2.3.4|4661|/",
           "http://|file|a|1|0123456789ABCDEF0123456789abcdef|/",
       }) {
    EXPECT_FALSE(ParseEd2kFileLink(bad)) << bad;
  }

  const auto server = ParseEd2kServerLink("ed2k://|server|10.0.0.7|4661|/");
  ASSERT_TRUE(server);
  EXPECT_EQ(server->host, "10.0.0.7");
  EXPECT_EQ(server->port, 4661);
  EXPECT_EQ(FormatServerLink(*server), "ed2k://|server|10.0.0.7|4661|/");
  for (const char* bad :
       {"ed2k://|server|10.0.0.7|0|/", "ed2k://|server|10.0.0.7|65536|/",
        "ed2k://|server|a b|4661|/", "ed2k://|server||4661|/", "ed2k://|server|h|1|x|/"}) {
    EXPECT_FALSE(ParseEd2kServerLink(bad)) << bad;
  }
}

TEST(ServerListTest, KeepsEachAddressOnceAndIsBounded) {
  ServerList list;
  const uint32_t first = list.Add({"a.example", 4661}, "A");
  EXPECT_NE(first, 0u);
  EXPECT_EQ(list.Add({"a.example", 4661}, "again"), first);
  EXPECT_EQ(list.Add({"bad host", 4661}, ""), 0u);
  EXPECT_TRUE(list.SetPriority(first, 2));
  EXPECT_EQ(list.Find(first)->priority, 2u);
  EXPECT_TRUE(list.Remove(first));
  EXPECT_FALSE(list.Remove(first));
  for (uint32_t i = 0; i < ServerList::kMostServers; ++i)
    EXPECT_NE(list.Add({"h" + std::to_string(i), 1}, ""), 0u);
  EXPECT_EQ(list.Add({"one.more", 1}, ""), 0u);
  EXPECT_EQ(list.servers().size(), ServerList::kMostServers);
}

}  // namespace
}  // namespace ovix::dunmere
