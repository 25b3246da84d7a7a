#include "player/app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/playback/play_item.h"

namespace ovix::player {
namespace {

// Marlet's playlist as the command line sees it: the calls, in order.
class FakeMarlet : public MarletBridge {
 public:
  void Log(std::string_view line) override { log.emplace_back(line); }
  void ClearPlaylist() override {
    calls.push_back("clear");
    rows = 0;
  }
  int AddPlaylistItem(std::string_view url, std::string_view prop) override {
    calls.push_back("add " + std::string(url) + " " + std::string(prop));
    return rows++;
  }
  int AddPlaylistItemByName(std::string_view name, std::string_view url,
                            std::string_view prop) override {
    calls.push_back("add " + std::string(name) + "=" + std::string(url) + " " + std::string(prop));
    return rows++;
  }
  void PlayPlaylistItem(int row) override { calls.push_back("play " + std::to_string(row)); }
  int PlaylistRowCount() override { return rows; }
  void SetStatInteger(int, int) override {}
  void SetStatText(int, std::string_view) override {}

  std::vector<std::string> calls;
  std::vector<std::string> log;
  int rows = 0;
};

TEST(CommandLineTest, AddsWhatEachKindOfCommandLineNames) {
  struct Case {
    const char* text;
    int rows_before;
    std::vector<std::string> calls;
    bool added;
  };
  const Case cases[] = {
      {"C:\\Films\\a.avi", 0, {"add C:\\Films\\a.avi -0-0"}, true},
      {"http://127.0.0.1/a.avi", 2, {"add http://127.0.0.1/a.avi -0-8", "play 2"}, true},
      {"\"C:\\a.avi\" cid:0123 filesize:42 display:{My film} openfrom:3 \"D:\\b.mp3\"",
       1,
       {"add My film=C:\\a.avi 0123-42-0", "play 1", "add D:\\b.mp3 --0"},
       true},
      {"\"\" \"C:\\a.avi\"", 1, {"add C:\\a.avi --0", "play 1"}, true},
      // A '-' in a field would shift the others; a field that is too long counts as missing.
      {"\"C:\\a.avi\" cid:1-2 filesize:12345678901234567890", 0, {"add C:\\a.avi --0"}, true},
      {"film.avi", 0, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FakeMarlet marlet;
    marlet.rows = c.rows_before;
    CommandLine command_line(marlet, {});
    EXPECT_EQ(command_line.ParseCommandLine(c.text), c.added);
    EXPECT_EQ(marlet.calls, c.calls);
  }
}

TEST(CommandLineTest, TheOpenFromOfAQuotedItemIsTakenOnce) {
  FakeMarlet marlet;
  CommandLine command_line(marlet, {});
  command_line.ParseCommandLine("\"C:\\a.avi\" openfrom:3");
  EXPECT_EQ(command_line.TakeOpenFrom(), 3);
  EXPECT_EQ(command_line.TakeOpenFrom(), 0);
  EXPECT_FALSE(command_line.ParseCommandLine(nullptr));
}

TEST(CommandLineTest, ReadsTheRegistryAndRestartsWhereTheLastRunStopped) {
  FakeMarlet marlet;
  std::optional<std::string> stored = "\"http://127.0.0.1/v.avi\" \"C:\\b.avi\"";
  int saved = 1;
  CommandLine command_line(marlet, {.registry_command_line = [&] { return stored; },
                                    .saved_play_index = [&] { return saved; }});
  marlet.rows = 3;
  EXPECT_TRUE(command_line.ParseCommandLine("registry clear play download"));
  EXPECT_EQ(marlet.calls, (std::vector<std::string>{"clear", "add http://127.0.0.1/v.avi --4",
                                                    "add C:\\b.avi --4"}));
  stored.reset();
  EXPECT_FALSE(command_line.ParseCommandLine("registry"));

  marlet.calls.clear();
  EXPECT_FALSE(command_line.ParseCommandLine("restart"));
  EXPECT_TRUE(command_line.restart());
  saved = -1;
  command_line.ParseCommandLine("restart");
  EXPECT_EQ(marlet.calls, std::vector<std::string>{"play 1"});
  EXPECT_EQ(marlet.log.back(), "OVIX: Read PlayItemIndex = -1");
}

TEST(PlayItemTest, ReadsTheItemStringAndCutsTextsToTheirFields) {
  PlayItemProp prop;
  ParsePlayItemProp("0123abc-42-4", prop);
  EXPECT_EQ(prop.content_id, "0123abc");
  EXPECT_EQ(prop.file_size, 42u);
  EXPECT_EQ(prop.media_from, 4);

  PlayItemProp kept{"old", 7, 3};
  ParsePlayItemProp(std::string(130, 'x') + "-x1-", kept);
  EXPECT_EQ(kept.content_id, "old");
  EXPECT_EQ(kept.file_size, 7u);
  EXPECT_EQ(kept.media_from, 0);

  PlayItem item;
  EXPECT_TRUE(MakePlayItem("C:\\a.avi", std::string(300, 'n'), "-5000000000-0", 9, "", "", item));
  EXPECT_EQ(item.file_size, 5'000'000'000);
  EXPECT_EQ(std::string(item.display_name).size(), 255u);
  EXPECT_EQ(item.item_id, 9);
  EXPECT_FALSE(MakePlayItem(std::string(1024, 'u'), "", "", 0, "", "", item));
}

}  // namespace
}  // namespace ovix::player
