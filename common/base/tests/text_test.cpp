#include "common/base/text.h"

#include <gtest/gtest.h>

#include "common/base/encoding.h"
#include "common/base/format.h"
#include "common/base/path.h"

namespace ovix::base {
namespace {

TEST(TextTest, IsCutByWholeCharacters) {
  ASSERT_EQ(GetACP(), kCodePageGbk);
  char field[5];
  EXPECT_FALSE(CopyText(field, ToNarrow(L"a中文")));
  EXPECT_EQ(ToWide(FieldText(field)), L"a中");
  EXPECT_EQ(CutText("a中文", 6, CP_UTF8), "a中");
  EXPECT_EQ(CutText(L"a\U0001F3B5", 2), L"a");
}

TEST(TextTest, FormatsByMicrosoftsRulesAtAnyLength) {
  EXPECT_EQ(Format(L"%s|%hs|%I64d", std::wstring(L"宽"), "narrow", -(int64_t{1} << 40)),
            L"宽|narrow|-1099511627776");
  EXPECT_EQ(Format("<%s>", std::string(70'000, 'x')).size(), 70'002u);
}

TEST(TextTest, EncodingsRoundTripAndStayInsideShortInput) {
  for (const std::string text : {"", "a", "ab", "abc", "\xFF\xFE %+/"}) {
    EXPECT_EQ(Base64Decode(Base64Encode(AsBytes(text))), text);
    EXPECT_EQ(PercentDecode(PercentEncode(text)), text);
    EXPECT_EQ(AsText(FromHex(ToHex(AsBytes(text))).value()), text);
  }
  EXPECT_EQ(Base64Encode(AsBytes("a")), "YQ==");
  EXPECT_EQ(Base64Decode("YQ"), "a");
  EXPECT_EQ(Base64Decode(std::string_view("YWJjYQ", 5)), "abcc");
  EXPECT_EQ(PercentDecode("%4%zz%"), "%4%zz%");
  EXPECT_FALSE(FromHex("ABC"));
}

TEST(PathTest, NoNameFromOutsideLeavesItsFolder) {
  for (const wchar_t* name : {L"", L"..", L".. ", L"..\\x", L"a/../x", L"\\x", L"C:x", L"a:stream",
                              L"nul.txt", L"a\\COM1", L"a\nb"}) {
    EXPECT_FALSE(IsBareFileName(name) || IsPathBelowFolder(name)) << name;
  }
  EXPECT_TRUE(IsBareFileName(L"影片..1.avi"));
  EXPECT_FALSE(IsBareFileName(L"pictures\\1.gif"));
  EXPECT_TRUE(IsPathBelowFolder(L"pictures\\1.gif"));
}

}  // namespace
}  // namespace ovix::base
