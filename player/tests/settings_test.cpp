#include <gtest/gtest.h>

#include <cstring>

#include "player/app/recent_files.h"
#include "player/app/window_position.h"

namespace ovix::player {
namespace {

PlayItem Item(const char* url, const char* name = "") {
  PlayItem item;
  std::strcpy(item.url, url);
  std::strcpy(item.display_name, name);
  return item;
}

TEST(WindowPositionTest, PlacesTheMainWindowOnTheScreen) {
  const SIZE screen = {1024, 768};
  EXPECT_EQ(FormatPosition(DefaultMainPosition(screen)), "27,174,735,420");
  const RECT far_off = ClampMainPosition(*ParsePosition("5000,-20,100,100"), screen, {400, 150});
  EXPECT_EQ(FormatPosition(far_off), "924,0,400,150");
  for (const char* text : {"", "1,2,3", "1,2,3,4,5", "a,b,c,d", "1, 2,3,4"})
    EXPECT_FALSE(ParsePosition(text)) << text;

  // The placement counts from the work area's corner: a taskbar at the top or the left moves it.
  const RECT monitor{0, 0, 1280, 800};
  const RECT normal{100, 10, 900, 460};
  EXPECT_EQ(FormatPosition(WorkspaceToScreen(normal, monitor, {0, 40, 1280, 800})),
            "100,50,800,450");
  EXPECT_EQ(FormatPosition(WorkspaceToScreen(normal, monitor, {60, 0, 1280, 800})),
            "160,10,800,450");
  EXPECT_EQ(FormatPosition(WorkspaceToScreen(normal, monitor, {0, 0, 1280, 760})),
            "100,10,800,450");
}

TEST(RecentFilesTest, KeepsTenNewestFirstAndMovesAKnownOneToTheFront) {
  RecentFiles recent;
  for (int i = 0; i < 11; ++i) recent.Add(Item(("C:\\" + std::to_string(i) + ".avi").c_str()));
  ASSERT_EQ(recent.items().size(), 10u);
  EXPECT_STREQ(recent.items().front().url, "C:\\10.avi");
  EXPECT_STREQ(recent.items().back().url, "C:\\1.avi");

  recent.Add(Item("C:\\5.avi", "new name"));
  EXPECT_STREQ(recent.items().front().url, "C:\\5.avi");
  EXPECT_STREQ(recent.items().front().display_name, "");
  EXPECT_FALSE(recent.Add(Item("C:\\5.avi")));
}

TEST(RecentFilesTest, SurviveTheSettingsFileWithWholeSizesAndStayCleared) {
  RecentFiles recent;
  PlayItem big = Item("D:\\big.mkv", "Big");
  big.file_size = 6'000'000'000;
  big.media_from = MediaFrom::kKiv;
  recent.Add(Item("C:\\old.avi"));
  recent.Add(big);
  base::SettingsFile settings;
  recent.Write(settings);

  RecentFiles loaded;
  loaded.Load(settings);
  ASSERT_EQ(loaded.items().size(), 2u);
  EXPECT_STREQ(loaded.items()[0].display_name, "Big");
  EXPECT_EQ(loaded.items()[0].file_size, 6'000'000'000);
  EXPECT_EQ(loaded.items()[0].media_from, MediaFrom::kKiv);
  EXPECT_STREQ(loaded.items()[1].url, "C:\\old.avi");

  loaded.Clear();
  loaded.Write(settings);
  recent.Load(settings);
  EXPECT_TRUE(recent.items().empty());
}

}  // namespace
}  // namespace ovix::player
