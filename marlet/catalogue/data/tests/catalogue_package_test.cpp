/*
 * Checks that unpacking a catalogue package changes the vod folder completely or not at all. A
 * test first puts old files there, then unpacks a package built in memory or read from a fixture,
 * and compares the folder's contents with what was there before. Successful unpacks must replace,
 * add and clean up; failing ones must return false and leave the old files, with no temporary file
 * or new folder beside them. The bad packages fail at different points: at the mark, in the
 * lengths, in an entry's name, in its gzip data, or only when a finished file is to take its
 * place.
 */
#include "marlet/catalogue/data/catalogue_package.h"

#include <gtest/gtest.h>

#include "common/base/file.h"
#include "tests/support/catalogue.h"
#include "tests/support/files.h"

namespace ovix::marlet {
namespace {

using namespace std::string_literals;

class CataloguePackageTest : public testing::Test {
 protected:
  // The package is written next to the vod folder and not into it, so folder listings in the tests
  // show only what the unpack itself did.
  bool Unpack(const std::string& package) {
    test::WriteWholeFile(package_, package);
    return UnpackCataloguePackage(package_, vod_folder());
  }
  // Ends in a backslash because the tests append file names to it directly.
  std::wstring vod_folder() const { return folder_ / L"vod\\"; }

  test::TemporaryFolder folder_;
  // Initialised from folder_, so it has to be declared after it.
  std::wstring package_ = folder_ / L"datalite_z.dat";
};

TEST_F(CataloguePackageTest, WritesEntriesIntoSubFoldersReplacingOldFiles) {
  test::WriteWholeFile(vod_folder() + L"pubinfo.dat", "old");
  // Random bytes hardly shrink under gzip, so this entry stays large inside the package too.
  const std::string big = test::RandomBytes(300000);
  ASSERT_TRUE(Unpack(test::CataloguePackage(
      {{"pubinfo.dat", "new"}, {"pics\\1\\10.jpg", big}, {"plain.txt", "stored as it is", true}})));
  EXPECT_EQ(test::ReadWholeFile(vod_folder() + L"pubinfo.dat"), "new");
  EXPECT_EQ(test::ReadWholeFile(vod_folder() + L"pics\\1\\10.jpg"), big);
  EXPECT_EQ(test::ReadWholeFile(vod_folder() + L"plain.txt"), "stored as it is");

  // Of two entries for one file the last counts; what a killed unpack left beside a file goes.
  test::WriteWholeFile(vod_folder() + L"pubinfo.dat.ffff0001.new", "part");
  test::WriteWholeFile(vod_folder() + L"pubinfo.dat.ffff0001.old", "new");
  // The two names differ only in case, which is one file on Windows, so "two" must overwrite
  // "one".
  ASSERT_TRUE(Unpack(test::CataloguePackage({{"pubinfo.dat", "one"}, {"PUBINFO.DAT", "two"}})));
  EXPECT_EQ(test::ReadWholeFile(vod_folder() + L"pubinfo.dat"), "two");
  // The three are pubinfo.dat, plain.txt and pics\1\10.jpg; either leftover from above would raise
  // the count.
  EXPECT_EQ(test::FolderContents(vod_folder()).size(), 3u) << "nothing beside the files";
}

TEST_F(CataloguePackageTest, EntriesAreReadToTheEndOfTheirLastGzipMember) {
  // Members of several levels, a file name in a header, bytes after the last member, stored and
  // empty entries, all made by Python's gzip module.
  ASSERT_TRUE(UnpackCataloguePackage(test::FixturePath(L"package_members.dat"), vod_folder()));
  EXPECT_TRUE(test::FolderContents(vod_folder()) ==
              test::FolderContents(test::FixturePath(L"package_members\\")));
}

TEST_F(CataloguePackageTest, ARejectedPackageLeavesEveryFileAsItWas) {
  test::WriteWholeFile(vod_folder() + L"pubinfo.dat", "old");
  test::WriteWholeFile(vod_folder() + L"101.dat", "old channel");
  // Taken before the loop and used again after it, since a rejected package must not change this
  // state.
  const auto old = test::FolderContents(vod_folder());
  // The entries before the bad one are whole; the bad one fails its check or ends too soon.
  for (const wchar_t* name : {L"package_damaged.dat", L"package_cut.dat"}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(name)));
    EXPECT_FALSE(UnpackCataloguePackage(test::FixturePath(name), vod_folder()));
    EXPECT_EQ(test::ChangedFiles(old, test::FolderContents(vod_folder())), "");
    EXPECT_FALSE(base::FolderExists(vod_folder() + L"pics")) << "no folder is left either";
  }
  // Every entry is whole, but one can't take its place: those before it go back.
  CreateDirectoryW((vod_folder() + L"102.dat").c_str(), nullptr);
  // A folder named 102.dat blocks the third entry, when the first two may already have replaced
  // their files. Both must get their old contents back, and neither .new nor .old files may
  // remain.
  EXPECT_FALSE(Unpack(test::CataloguePackage(
      {{"pubinfo.dat", "new"}, {"101.dat", "new channel"}, {"102.dat", "x"}})));
  EXPECT_EQ(test::ChangedFiles(old, test::FolderContents(vod_folder())), "");
  EXPECT_TRUE(base::ListFolder(vod_folder(), L"*.new").empty());
  EXPECT_TRUE(base::ListFolder(vod_folder(), L"*.old").empty());
}

TEST_F(CataloguePackageTest, AHeaderWithoutEntriesIsAnEmptyPackage) {
  // The 7 bytes of the mark and 29 of filler make 36, the same header length that the offset in
  // the next test starts from.
  EXPECT_TRUE(Unpack("1.0.0.1" + std::string(29, 'x')));
}

TEST_F(CataloguePackageTest, HostileOrBrokenPackagesWriteNothing) {
  const std::string valid = test::CataloguePackage({{"pubinfo.dat", "new"}});
  // Windows' MAX_PATH is 260 including the terminating null, so this name is too long even without
  // its folder.
  std::string long_name(260, 'a');
  std::string overlong = valid;
  // The 36 header bytes, 4 more and the 11 of "pubinfo.dat" lead to offset 51. The value claims
  // 127 bytes of data, more than the few that gzip makes of "new".
  overlong[36 + 4 + 11] = '\x7F';  // the data length's low byte
  const struct {
    const char* what;
    std::string package;
  } cases[] = {
      {"no mark", "1.0.0.2" + valid.substr(7)},
      {"shorter than the mark", "1.0."},
      {"cut in the header", valid.substr(0, 20)},
      {"data past the end", overlong},
      {"cut inside an entry", valid.substr(0, valid.size() - 3)},
      {"parent folder", test::CataloguePackage({{"pubinfo.dat", "new"}, {"..\\evil.dat", "x"}})},
      {"parent inside", test::CataloguePackage({{"a\\..\\..\\evil.dat", "x"}})},
      {"leading separator", test::CataloguePackage({{"\\evil.dat", "x"}})},
      {"drive", test::CataloguePackage({{"C:evil.dat", "x"}})},
      {"stream", test::CataloguePackage({{"pubinfo.dat:x", "x"}})},
      {"nul", test::CataloguePackage({{"pubinfo.dat\0.txt"s, "x"}})},
      {"empty name", test::CataloguePackage({{"", "x"}})},
      {"too long", test::CataloguePackage({{long_name, "x"}})},
      {"damaged gzip",
       test::CataloguePackage({{"pubinfo.dat", test::Gzip("new").substr(0, 12), true}})},
  };
  // The parent folder case has a good entry ahead of the bad one, so it also shows that
  // pubinfo.dat is not replaced before the later name is refused. In the nul case the s suffix
  // keeps the null and the text behind it in the name.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::WriteWholeFile(vod_folder() + L"pubinfo.dat", "old");
    EXPECT_FALSE(Unpack(c.package));
    EXPECT_EQ(test::ReadWholeFile(vod_folder() + L"pubinfo.dat"), "old");
    // One step up from the vod folder is folder_, where both names with a parent step would have
    // put their file.
    EXPECT_FALSE(base::FileExists(folder_ / L"evil.dat"));
    EXPECT_EQ(base::ListFolder(vod_folder()).size(), 1u) << "no file but the old one";
  }
  EXPECT_FALSE(UnpackCataloguePackage(folder_ / L"missing.dat", vod_folder()));
}

}  // namespace
}  // namespace ovix::marlet
