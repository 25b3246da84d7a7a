/*
 * Loads the built library, binds its export and probes fixture files and files made on the spot.
 * Probe passes the path in and the report out through the ANSI code page, then frees the block as
 * a caller must. The cases cover tags, damaged input and values that could break the line format.
 */
#include "common/interfaces/peltrix.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/base/module.h"
#include "common/base/text.h"
#include "platform/peltrix/media_report.h"
#include "tests/support/files.h"

namespace ovix::peltrix {
namespace {

class PeltrixTest : public testing::Test {
 protected:
  void SetUp() override {
    library_.reset(LoadLibraryA(kLibraryName));
    ASSERT_TRUE(library_);
    // probe_ points into the library, so it is valid only while library_ keeps that loaded.
    ASSERT_TRUE(base::BindExport(library_.get(), kProbeExport, probe_));
  }

  // The report as wide text, or nothing when the probe gave none.
  std::optional<std::wstring> Probe(const std::wstring& path) {
    const HGLOBAL report = probe_(base::ToNarrow(path, CP_ACP).c_str());
    if (!report) return std::nullopt;
    const auto* text = static_cast<const char*>(GlobalLock(report));
    std::wstring wide = base::ToWide(text, CP_ACP);
    GlobalUnlock(report);
    // The report belongs to the caller, so it is copied, unlocked and then freed here.
    GlobalFree(report);
    return wide;
  }

  base::UniqueModule library_;
  ProbeFunction* probe_ = nullptr;
  const test::TemporaryFolder folder_;
};

TEST_F(PeltrixTest, ReportsTheTagsOfMp3AndWindowsMediaFiles) {
  EXPECT_EQ(Probe(test::FixturePath(L"tagged.mp3"))
                .value_or(L"none")
                .find(L"General\r\nFormat: MPEG Audio\r\n"),
            0u);
  const std::wstring mp3 = Probe(test::FixturePath(L"tagged.mp3")).value_or(L"");
  // These characters pass through CP_ACP, so the check needs a system code page that has them.
  EXPECT_NE(mp3.find(L"\r\nTitle: 歌曲\r\n"), std::wstring::npos) << mp3;
  EXPECT_NE(mp3.find(L"\r\nPerformer: 歌手\r\n"), std::wstring::npos) << mp3;
  EXPECT_TRUE(mp3.ends_with(L"\r\n\r\n"));

  const std::wstring wma = Probe(test::FixturePath(L"tagged.wma")).value_or(L"");
  EXPECT_NE(wma.find(L"Format: Windows Media\r\n"), std::wstring::npos) << wma;
  EXPECT_NE(wma.find(L"\r\nTitle: Title\r\n"), std::wstring::npos) << wma;
  EXPECT_NE(wma.find(L"\r\nPerformer: Author\r\n"), std::wstring::npos) << wma;

  const std::wstring plain = Probe(test::FixturePath(L"untagged.mp3")).value_or(L"");
  EXPECT_EQ(plain.find(L"Title"), std::wstring::npos) << plain;
  EXPECT_EQ(plain.find(L"General\r\n"), 0u) << plain;
}

TEST_F(PeltrixTest, DamagedOrMissingFilesGiveNoReport) {
  const std::string mp3 = test::ReadWholeFile(test::FixturePath(L"tagged.mp3"));
  const std::string wma = test::ReadWholeFile(test::FixturePath(L"tagged.wma"));
  // The cut copies begin like good files, so a right signature is not enough for a report.
  const struct {
    const wchar_t* name;
    std::string content;
  } cases[] = {
      {L"noise.mp3", test::RandomBytes(5000)},
      {L"cut tag.mp3", mp3.substr(0, 40)},
      {L"cut header.wma", wma.substr(0, 200)},
      {L"tiny.mp3", "ID3"},
  };
  for (const auto& c : cases) {
    test::WriteWholeFile(folder_ / c.name, c.content);
    EXPECT_FALSE(Probe(folder_ / c.name)) << c.name;
  }
  EXPECT_FALSE(Probe(folder_ / L"missing.mp3"));
  EXPECT_EQ(probe_(nullptr), nullptr);
}

TEST_F(PeltrixTest, ValuesStayOnOneBoundedLine) {
  // An ID3v1 tag is the last 128 bytes of a file: 3 for "TAG", 30 for the title and 95 for the
  // rest. Positions 10 and 11 are the title's eighth and ninth characters, so 7 letters, two
  // spaces and 21 letters are expected.
  std::string tag = "TAG" + std::string(30, 'x');
  tag[10] = '\r';
  tag[11] = '\n';
  tag += std::string(95, '\0');
  std::string file = "\xFF\xFB\x90\x64" + std::string(400, '\0') + tag;
  test::WriteWholeFile(folder_ / L"lines.mp3", file);
  const std::wstring report = Probe(folder_ / L"lines.mp3").value_or(L"");
  EXPECT_NE(report.find(L"\r\nTitle: xxxxxxx  " + std::wstring(21, L'x') + L"\r\n"),
            std::wstring::npos)
      << report;

  // A version 2.3 tag with a title of 1000 characters.
  std::string long_tag("ID3\3\0\0\0\0\x07\x73", 10);  // 1011 bytes of frames follow
  // The frame size 0x03E9 is 1001: one encoding byte and 1000 letters. With the 10-byte frame
  // header that makes the 1011 announced above. The explicit lengths keep the null bytes inside
  // the literals.
  long_tag += std::string("TIT2\0\0\x03\xE9\0\0\0", 11) + std::string(1000, 'y');
  test::WriteWholeFile(folder_ / L"long.mp3",
                       long_tag + "\xFF\xFB\x90\x64" + std::string(400, '\0'));
  const std::wstring long_report = Probe(folder_ / L"long.mp3").value_or(L"");
  // The line end right after the letters shows that the value stops at exactly kMaxValueLength.
  EXPECT_NE(long_report.find(L"\r\nTitle: " + std::wstring(kMaxValueLength, L'y') + L"\r\n"),
            std::wstring::npos)
      << long_report;
}

}  // namespace
}  // namespace ovix::peltrix
