#include "common/base/content_id.h"

#include <gtest/gtest.h>

#include "common/base/encoding.h"
#include "tests/support/files.h"

namespace ovix::base {
namespace {

std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  return bytes;
}

TEST(ContentIdTest, EqualsAnIndependentDigestOnBothSidesOfTheSamplingLimit) {
  // Computed with Python's hashlib.
  const std::pair<size_t, const char*> cases[] = {
      {0, "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"},
      {61439, "6D8669F862875F845D8B410413809376FB61CE01"},
      {61440, "62722A55379BC6B3BA62564FA87D7B02FB9764B8"},
      {61441, "6CAC1E8A7C882B8D1368AD980191C5B3EB81BE48"},
      {200000, "C3C22DFE40FA8AF54A626CEB470CFBCAF5FAF718"},
  };
  const test::TemporaryFolder folder;
  for (const auto& [size, id] : cases) {
    test::WriteWholeFile(folder / L"影片.avi", Pattern(size));
    EXPECT_EQ(ComputeContentId(folder / L"影片.avi"), id) << size;
  }
}

TEST(ContentIdTest, AFileOf4GiBOrMoreGoesByTheLowBitsOfItsSizeUnlessAllAreAsked) {
  const test::TemporaryFolder folder;
  const std::wstring path = folder / L"large.avi";
  test::WriteWholeFile(path, Pattern(70'000));
  constexpr uint64_t kSize = (uint64_t{1} << 32) + 70'000;
  // The file system leaves the rest unwritten, so it takes no room.
  ASSERT_TRUE(File::Open(path, GENERIC_WRITE, 0, OPEN_EXISTING).Resize(kSize));

  // Computed with Python's hashlib, of samples at 0, 23333 and 49520, and at 0, kSize / 3 and
  // kSize - 20480.
  EXPECT_EQ(ComputeContentId(path), "DAE13FA3B8ABC43A4BB9AF01796E026343C9A6C1");
  File file = File::OpenForReading(path);
  const std::optional<ContentDigest> digest = ComputeContentDigest(file, kSize);
  ASSERT_TRUE(digest);
  EXPECT_EQ(ToHex(*digest), "740D1E7EF35B25F2FC49BCB6CA47E7A2B1B9FD7B");
}

TEST(ContentIdTest, AShortReadOrAnUnreadableFileGivesNoId) {
  const test::TemporaryFolder folder;
  EXPECT_FALSE(ComputeContentId(folder / L"missing"));

  test::WriteWholeFile(folder / L"file", Pattern(70'000));
  File locked = File::OpenForReading(folder / L"file", 0);
  EXPECT_FALSE(ComputeContentId(folder / L"file"));
  EXPECT_FALSE(ComputeContentDigest(locked, 70'001));
  EXPECT_FALSE(ComputeContentDigest(locked, (uint64_t{1} << 32) + 70'000));
}

}  // namespace
}  // namespace ovix::base
