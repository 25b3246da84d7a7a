#include "common/media/media_file.h"

#include <gtest/gtest.h>

#include "tests/support/files.h"

namespace ovix::media {
namespace {

TEST(MediaFileTest, ReadsTheTagsOfAWindowsMediaFileAndNoHeaderBeyondItsBounds) {
  const std::optional<MediaFileInfo> song = ReadMediaFile(test::FixturePath(L"song.wma"));
  ASSERT_TRUE(song);
  EXPECT_EQ(song->format, MediaFormat::kWindowsMedia);
  EXPECT_EQ(song->tags, (MediaTags{L"月亮", L"歌手"}));

  // The header object's size, at offset 16, says 1 GiB: it is not read, not even in part.
  const test::TemporaryFolder folder;
  std::string bytes = test::ReadWholeFile(test::FixturePath(L"song.wma"));
  const uint64_t huge = uint64_t(1) << 30;
  bytes.replace(16, 8, reinterpret_cast<const char*>(&huge), 8);
  test::WriteWholeFile(folder / L"lying.wma", bytes);
  EXPECT_FALSE(ReadMediaFile(folder / L"lying.wma"));
  EXPECT_FALSE(ReadMediaFile(folder / L"missing.wma"));
}

}  // namespace
}  // namespace ovix::media
