#include "plugins/skiffen/file_utility.h"

#include <gtest/gtest.h>

#include "common/base/encoding.h"
#include "common/base/text.h"
#include "plugins/skiffen/block_size.h"
#include "tests/support/files.h"

namespace ovix::skiffen {
namespace {

std::string Narrow(const std::wstring& path) {
  return base::ToNarrow(path);
}

std::string Hex(std::span<const uint8_t> bytes) {
  return base::ToHex(bytes);
}

std::string Sha1Hex(std::string_view bytes) {
  return Hex(sha1_of_buffer(base::AsBytes(bytes)));
}

TEST(FileUtilityTest, BlocksGrowWithTheFile) {
  const struct {
    uint64_t size;
    uint64_t block;
  } cases[] = {
      {0, 0},
      {262143, 262143},
      {262144, 256 * kKiB},
      {128 * kMiB, 256 * kKiB},
      {128 * kMiB + 1, 512 * kKiB},
      {256 * kMiB + 1, 1 * kMiB},
      {512 * kMiB + 1, 2 * kMiB},
      {4 * kGiB, 2 * kMiB},
      {4 * kGiB + 100, 2 * kMiB},  // the low 32 bits alone would say one block
  };
  for (const auto& c : cases) EXPECT_EQ(calc_block_size(c.size), c.block) << c.size;
  EXPECT_EQ(calc_block_count(0), 0u);
  EXPECT_EQ(calc_block_count(262143), 1u);
  EXPECT_EQ(calc_block_count(256 * kKiB + 1), 2u);
}

TEST(FileUtilityTest, Sha1MatchesTheStandardVectors) {
  EXPECT_EQ(Sha1Hex("abc"), "A9993E364706816ABA3E25717850C26C9CD0D89D");
  EXPECT_EQ(Sha1Hex(""), "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709");
}

TEST(FileUtilityTest, SmallFilesAreHashedWholeAndLargeOnesBySamples) {
  test::TemporaryFolder folder;
  const std::string whole = test::RandomBytes(61439, 3);
  test::WriteWholeFile(folder / L"whole.bin", whole);
  EXPECT_EQ(Hex(calc_file_tcid(Narrow(folder / L"whole.bin"))), Sha1Hex(whole));

  const std::string large = test::RandomBytes(100000, 4);
  test::WriteWholeFile(folder / L"large.bin", large);
  const std::string samples =
      large.substr(0, 20480) + large.substr(100000 / 3, 20480) + large.substr(100000 - 20480);
  EXPECT_EQ(Hex(calc_file_tcid(Narrow(folder / L"large.bin"))), Sha1Hex(samples));
}

TEST(FileUtilityTest, AMissingFileHasNoSizeAndCannotBeOpened) {
  test::TemporaryFolder folder;
  const std::string missing = Narrow(folder / L"missing.bin");
  EXPECT_EQ(get_file_size_by_name(missing), kNoFileSize);
  try {
    calc_file_tcid(missing);
    ADD_FAILURE() << "hashed";
  } catch (const file_exception& e) {
    EXPECT_EQ(e.what(), "open file:" + missing + " error , error code: 2");
    EXPECT_EQ(e.code(), 2u);
  }

  test::WriteWholeFile(folder / L"five.bin", "12345");
  EXPECT_EQ(get_file_size_by_name(Narrow(folder / L"five.bin")), 5u);
}

TEST(FileUtilityTest, AShortReadIsAFailure) {
  test::TemporaryFolder folder;
  test::WriteWholeFile(folder / L"five.bin", "12345");
  win32_file file;
  file.open(Narrow(folder / L"five.bin"), file_mode::read_existing);
  EXPECT_EQ(file.size(), 5u);
  file.seek(1);
  uint8_t two[2];
  file.read(two);
  EXPECT_EQ(two[0], '2');
  uint8_t four[4];
  try {
    file.read(four);
    ADD_FAILURE() << "read";
  } catch (const file_exception& e) {
    EXPECT_EQ(std::string(e.what()).rfind("while read file, only success read part data", 0), 0u);
  }
  // A new file that exists already is refused.
  win32_file again;
  EXPECT_THROW(again.open(Narrow(folder / L"five.bin"), file_mode::create_new), file_exception);
}

}  // namespace
}  // namespace ovix::skiffen
