#include <gtest/gtest.h>

#include <thread>

#include "common/base/file.h"
#include "common/base/ini_file.h"
#include "common/base/services.h"
#include "common/base/settings_store.h"
#include "tests/support/files.h"

namespace ovix::base {
namespace {

using namespace std::literals;

class SettingsTest : public testing::Test {
 protected:
  const test::TemporaryFolder folder_;
  const std::wstring path_ = folder_ / L"settings.cfg";
};

TEST_F(SettingsTest, BothFormsWriteTheirExactBytes) {
  SettingsFile narrow;
  narrow.SetString("a", "b", "1");
  narrow.SetString("Z", "b", "");
  ASSERT_TRUE(narrow.Save(path_));
  EXPECT_EQ(test::ReadWholeFile(path_),
            "\2\0\0\0\3\0\0\0Z-b\0\0\0\0\3\0\0\0a-b\1\0\0\0"
            "1"sv);

  SettingsStore wide;
  wide.SetString(L"a", L"b", L"中");
  ASSERT_TRUE(wide.Save(path_));
  EXPECT_EQ(test::ReadWholeFile(path_), "\1\0\0\0\3\0\0\0a\0-\0b\0\1\0\0\0\x2D\x4E"sv);
}

TEST_F(SettingsTest, AnEmptyStoreIsItsCountAloneAndAMissingFileLoadsNothing) {
  ASSERT_TRUE(SettingsStore().Save(path_));
  EXPECT_EQ(test::ReadWholeFile(path_), "\0\0\0\0"sv);

  SettingsStore store;
  store.SetString(L"a", L"b", L"1");
  EXPECT_TRUE(store.Load(path_));
  EXPECT_EQ(store.GetString(L"a", L"b", L"none"), L"none");
  store.SetString(L"a", L"b", L"1");
  EXPECT_FALSE(store.Load(folder_ / L"missing.cfg"));
  EXPECT_EQ(store.GetInt(L"a", L"b", -1), -1);
}

TEST_F(SettingsTest, LongTextsSurviveAndLeaveLaterEntriesAligned) {
  const std::wstring name(600, L'k');
  const std::wstring url(2082, L'u');
  SettingsStore store;
  store.SetString(L"A", name, url);
  store.SetString(L"B", L"Count", L"12 rows");
  ASSERT_TRUE(store.Save(path_));

  ASSERT_TRUE(store.Load(path_));
  EXPECT_EQ(store.GetString(L"A", name), url);
  EXPECT_EQ(store.GetInt(L"B", L"Count", -1), 12);
  EXPECT_EQ(store.GetInt(L"A", name, -1), 0);
  EXPECT_EQ(store.GetInt(L"b", L"count", -1), -1);
}

TEST_F(SettingsTest, DamagedDataLoadsAsFarAsItGoes) {
  const Bytes whole = EncodeSettings<wchar_t>({{L"a", L"1"}, {L"b", L"2"}});
  for (size_t size = 0; size < whole.size(); ++size) {
    EXPECT_EQ(DecodeSettings<wchar_t>(ByteSpan(whole).first(size)).size(), size < 16 ? 0u : 1u);
  }
  for (const auto garbage :
       {"\xFF\xFF\xFF\xFF\0\0\0\0\0\0\0\0"sv, "\1\0\0\0\0\0\0\x80\0\0\0\0"sv}) {
    EXPECT_TRUE(DecodeSettings<wchar_t>(AsBytes(garbage)).empty());
  }
}

TEST_F(SettingsTest, AFailedSaveSaysSoAndLeavesOnlyTheOldFile) {
  test::WriteWholeFile(path_, "old");
  const File in_use = File::OpenForReading(path_);
  EXPECT_FALSE(SettingsStore().Save(path_));
  EXPECT_FALSE(SettingsStore().Save(folder_ / L"missing\\settings.cfg"));
  EXPECT_EQ(test::ReadWholeFile(path_), "old");
  EXPECT_EQ(ListFolder(folder_.path()).size(), 1u);
}

TEST_F(SettingsTest, ASaveWaitsForAReaderThatHoldsTheFileForAMoment) {
  test::WriteWholeFile(path_, "old");
  File held = File::OpenForReading(path_);
  std::thread reader([held = std::move(held)]() mutable {
    Sleep(300);
    held.Close();
  });
  EXPECT_TRUE(SaveFile(path_, AsBytes("new")));
  reader.join();
  EXPECT_EQ(test::ReadWholeFile(path_), "new");
}

TEST_F(SettingsTest, AReadOnlyFileIsNotReplaced) {
  test::WriteWholeFile(path_, "old");
  ASSERT_TRUE(SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(SaveFile(path_, AsBytes("new")));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(test::ReadWholeFile(path_), "old");
  SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(ListFolder(folder_.path()).size(), 1u);
}

TEST_F(SettingsTest, ASaveClearsWhatAKilledSaveLeftBesideTheFile) {
  const std::wstring left = path_ + L".1a2b.new", writing = path_ + L".ff.new";
  const std::wstring other = path_ + L".notes.new";
  test::WriteWholeFile(left, "cut short");
  test::WriteWholeFile(other, "a file of its own");
  const File in_progress = File::Create(writing);
  ASSERT_TRUE(SaveFile(path_, AsBytes("new")));
  EXPECT_FALSE(FileExists(left));
  EXPECT_TRUE(FileExists(writing));
  EXPECT_TRUE(FileExists(other));
  EXPECT_EQ(test::ReadWholeFile(path_), "new");
}

TEST_F(SettingsTest, AProfileChangeClearsOnlyTheCopiesThatHaveBeenQuietAWhile) {
  const std::wstring left = path_ + L".1a2b.new", recent = path_ + L".ff.new";
  test::WriteWholeFile(left, "cut short");
  test::WriteWholeFile(recent, "another process's change");
  // The cut-short copy was last written a minute ago.
  {
    const File file = File::Open(left, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, OPEN_EXISTING);
    FILETIME time{};
    GetSystemTimeAsFileTime(&time);
    ULARGE_INTEGER value{.LowPart = time.dwLowDateTime, .HighPart = time.dwHighDateTime};
    value.QuadPart -= 60ULL * 10'000'000;
    time = {value.LowPart, value.HighPart};
    ASSERT_TRUE(SetFileTime(file.handle(), nullptr, nullptr, &time));
  }
  ASSERT_TRUE(IniFile(path_).SetString(L"section", L"key", L"value"));
  EXPECT_FALSE(FileExists(left));
  EXPECT_TRUE(FileExists(recent));
  EXPECT_EQ(IniFile(path_).GetString(L"section", L"key"), L"value");
}

TEST(ServicesTest, AnAddressIsEmptyUntilItIsSet) {
  EXPECT_EQ(Services().Url(Service::kMusic, L"/find"), L"");
  test::SetService(Service::kMusic, L"127.0.0.1:81");
  test::SetService(Service::kCodec, L"https://localhost/codecs/");
  EXPECT_EQ(Services().Url(Service::kMusic, L"/find"), L"http://127.0.0.1:81/find");
  EXPECT_EQ(Services().Url(Service::kCodec, L"/a.ini"), L"https://localhost/codecs/a.ini");
}

}  // namespace
}  // namespace ovix::base
