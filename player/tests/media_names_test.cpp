#include "player/playback/media_names.h"

#include <gtest/gtest.h>

namespace ovix::player {
namespace {

TEST(MediaNamesTest, ReadsNamesAndExtensionsOffPathsAndUrls) {
  struct Case {
    const char* text;
    const char* name;
    const char* extension;
  };
  const Case cases[] = {
      {"D:\\a\\b.MP3", "b.MP3", ".mp3"},
      {"rtsp://srv/x/y.rm?k=1", "y.rm", ".rm"},
      {"rtsp://srv/x/y.rm", "y.rm", ".rm"},
      {"rtsp://srv/a?b/c", "", ""},
      {"rtsp://srv/c.wmv?x=1", "c.wmv", ".wmv"},
      {"rtsp://srv/dir.d/file", "file", ""},
      {"D:\\film", "film", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(NameFromPathOrUrl(c.text), c.name);
    EXPECT_EQ(FileExtension(c.text), c.extension);
  }
}

TEST(MediaNamesTest, TellsStreamsByTheirScheme) {
  EXPECT_TRUE(IsStreamUrl("MMS://srv/a"));
  EXPECT_TRUE(IsStreamUrl("http://srv/a"));
  EXPECT_FALSE(IsStreamUrl("https://srv/a"));
  EXPECT_FALSE(IsStreamUrl("ftp://srv/a"));
  EXPECT_FALSE(IsStreamUrl("D:\\a.avi"));
  EXPECT_EQ(UrlScheme("no scheme"), "");
  EXPECT_EQ(FormatHms(3661), "01:01:01");
}

TEST(MediaNamesTest, NamesEachKindOfOriginInTheOpenLog) {
  EXPECT_STREQ(MediaFromName(MediaFrom::kLocal), "MF_LOCAL");
  EXPECT_STREQ(MediaFromName(MediaFrom::kTv), "MF_TV");
  EXPECT_STREQ(MediaFromName(MediaFrom::kMusicSpeed), "MF_MUSIC_SPEED");
  EXPECT_STREQ(MediaFromName(MediaFrom::kStream), "");
  EXPECT_STREQ(MediaFromName(MediaFrom(-1)), "");
}

TEST(MediaNamesTest, CompatibilityModeIsForLocalFilesBeforeRealPlayer10_0_1) {
  struct Case {
    int32_t version;
    const char* url;
    bool on;
  };
  const Case cases[] = {
      {0, "D:\\a.avi", true},
      {0x0A000000, "D:\\a.avi", true},
      {0x0A000100, "D:\\a.avi", false},
      {0x0B000000, "D:\\a.avi", false},
      // The comparison is signed: a version with its top bit set counts as old.
      {int32_t(0x80000000), "D:\\a.avi", true},
      {0, "http://srv/a.avi", false},
      {0, "RTSP://srv/a.rm", false},
      {0, "mms://srv/a.wmv", false},
      {0, "https://srv/a.avi", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.version << " " << c.url);
    EXPECT_EQ(CompatibilityMode(c.version, c.url), c.on);
  }
}

}  // namespace
}  // namespace ovix::player

#include "player/app/browser.h"

namespace ovix::player {
namespace {

TEST(BrowserTest, FindsTheBrowserInTheOpenCommand) {
  EXPECT_EQ(BrowserOfOpenCommand(L"\"C:\\Program Files\\Web\\web.exe\" -url \"%1\""),
            L"C:\\Program Files\\Web\\web.exe");
  EXPECT_EQ(BrowserOfOpenCommand(L"C:\\web.exe \"%1\""), L"C:\\web.exe");
  EXPECT_EQ(BrowserOfOpenCommand(L"C:\\web.exe"), L"C:\\web.exe");
}

}  // namespace
}  // namespace ovix::player
