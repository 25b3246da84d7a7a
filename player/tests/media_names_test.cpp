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
