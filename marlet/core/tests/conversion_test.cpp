/*
 * Pins the edge behaviour of the text conversions, the path check and the debug print against
 * literal inputs. The tests share no state, and the expected Chinese bytes assume that the ANSI
 * code page is GBK.
 */
#include "marlet/core/conversion.h"

#include <gtest/gtest.h>

#include "tests/support/files.h"

namespace ovix::marlet {
namespace {

using namespace std::literals;

TEST(ConversionTest, Base64DecodesLenientlyWithoutReadingPastTheEnd) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"YWJj", "abc"}, {"YQ==", "a"}, {"YQ", "a"}, {"YWI=", "ab"}, {"", ""}, {"Y", "\x63"},
  };
  for (const auto& [text, bytes] : cases) {
    // The leading x shows that decoding appends to out and does not replace it.
    std::string out = "x";
    Base64Decode(text, out);
    EXPECT_EQ(out, "x" + std::string(bytes)) << text;
  }
  std::string out;
  Base64Decode("YW\nJj", out);
  // YW, the line end and J make three bytes, and the fifth character left over adds one, as the
  // lone Y does above.
  EXPECT_EQ(out.size(), 4u) << "a line end is a byte like any other";
}

TEST(ConversionTest, UrlEncodeWritesFormValuesInTheAnsiCodePage) {
  EXPECT_EQ(UrlEncode(L"a b&c"), L"a+b%26c");
  EXPECT_EQ(UrlEncode(L"x\t\ny-_.~"), L"x++y%2D%5F%2E%7E");
  // The sandbox runs in the Chinese code page.
  EXPECT_EQ(UrlEncode(L"中文 1"), L"%D6%D0%CE%C4+1");
}

TEST(ConversionTest, ToLowerCopyLowersOnlyAsciiLettersAndKeepsDoubleByteCharactersWhole) {
  EXPECT_EQ(ToLowerCopy(L"HTTP://A"), L"http://a");
  // The trail byte of 業 (0x98 0x49 in GBK) is an 'I'.
  EXPECT_EQ(ToLowerCopy(L"業ABC"), L"業abc");
  EXPECT_EQ(ToLowerCopy(L""), L"");
}

TEST(ConversionTest, AnsiAndUtf8ConversionsKeepTheirEdges) {
  std::wstring wide = L"kept";
  EXPECT_TRUE(CUtil::AnsiToUnicode("", wide));
  // Empty input leaves the wide result as it was, while the narrow one below is emptied.
  EXPECT_EQ(wide, L"kept");
  std::string narrow = "gone";
  EXPECT_TRUE(CUtil::UnicodeToAnsi(L"", narrow));
  EXPECT_EQ(narrow, "");
  ASSERT_TRUE(CUtil::UnicodeToAnsi(L"中文", narrow));
  EXPECT_EQ(narrow, "\xD6\xD0\xCE\xC4");
  ASSERT_TRUE(CUtil::AnsiToUnicode(narrow, wide));
  EXPECT_EQ(wide, L"中文");

  // The sv literals carry their length past the embedded null, so the conversion itself has to end
  // there.
  WideToUtf8(L"中\0after"sv, narrow);
  EXPECT_EQ(narrow, "\xE4\xB8\xAD");
  Utf8ToWide("\xE4\xB8\xAD\0after"sv, wide);
  EXPECT_EQ(wide, L"中");
  EXPECT_FALSE(FromExportText(nullptr));
  EXPECT_EQ(FromExportText("\xD6\xD0"), L"中");
}

TEST(ConversionTest, IsPathExistTellsFilesFromFolders) {
  const test::TemporaryFolder folder;
  test::WriteWholeFile(folder / L"file", "x");
  EXPECT_TRUE(IsPathExist(folder.path(), true));
  EXPECT_FALSE(IsPathExist(folder.path(), false));
  EXPECT_TRUE(IsPathExist(folder / L"file", false));
  EXPECT_FALSE(IsPathExist(folder / L"file", true));
  EXPECT_FALSE(IsPathExist(folder / L"missing", false));
  EXPECT_FALSE(IsPathExist(folder / L"missing", true));
}

TEST(ConversionTest, DebugPrintAnswersTheFormatsLength) {
  // The answer is the format's own 8 characters, not the 7 of "3 lines".
  EXPECT_EQ(DebugPrint(L"%d lines", 3), 8);
  EXPECT_EQ(DebugPrint(std::wstring(5012, L'x').c_str()), 5012);
}

}  // namespace
}  // namespace ovix::marlet
