#include <gtest/gtest.h>

#include <cstdarg>

#include "hubrin/io_exception.h"
#include "hubrin/log_wrapper.h"
#include "hubrin/stat_command.h"
#include "hubrin/static_data_line.h"

namespace ovix::hubrin {
namespace {

using namespace std::literals;

TEST(StaticDataLineTest, ReadsFourFieldsAndIgnoresTheRest) {
  struct Case {
    std::string_view line;
    std::optional<StaticDataLine> expected;
  };
  const Case cases[] = {
      {"<8001> <ULONG> <VT_UI4> <3>\r", StaticDataLine{8001, 3u}},
      {"junk<70001>x <ULONG><VT_UI4> <-1> tail", StaticDataLine{70001 & 0xFFFF, 0xFFFFFFFFu}},
      {"<8001> <ULONG> <VT_UI4> <4294967296>", StaticDataLine{8001, 0u}},
      {"<7> <ULONG> <VT_I8> < 12abc>", StaticDataLine{7, 12u}},
      {"<8700> <ULONG> <VT_BSTR> <a<b>c>\r", StaticDataLine{8700, "a<b>c"s}},
      {"<8700> <x> <VT_BSTR> <> <", StaticDataLine{8700, ""s}},
      {"<8001> <ULONG> <VT_UI4>", std::nullopt},
      {"<8001> <ULONG> <VT_UI4> <3", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseStaticDataLine(c.line), c.expected) << c.line;
}

std::vector<StaticDataLine> LinesOf(const std::vector<ReadStaticDataLine>& read) {
  std::vector<StaticDataLine> lines;
  for (const ReadStaticDataLine& line : read) lines.push_back(line.line);
  return lines;
}

TEST(StaticDataLineTest, AStringCannotForgeALineOrEndTheFile) {
  const std::string hostile = "x>\r\n<8009> <ULONG> <VT_UI4> <99>\x1A<";
  const std::string file = FormatStaticDataLine({8001, 0xFFFFFFFFu}) +
                           FormatStaticDataLine({8702, hostile}) +
                           FormatStaticDataLine({8703, "end"s});
  EXPECT_EQ(file,
            "<8001> <ULONG> <VT_UI4> <4294967295>\r\r\n"
            "<8702> <ULONG> <VT_BSTR> <x>  <8009> <ULONG> <VT_UI4> <99> <>\r\r\n"
            "<8703> <ULONG> <VT_BSTR> <end>\r\r\n");
  const std::vector<StaticDataLine> expected = {
      {8001, 0xFFFFFFFFu}, {8702, "x>  <8009> <ULONG> <VT_UI4> <99> <"s}, {8703, "end"s}};
  const std::vector<ReadStaticDataLine> read = ParseStaticDataFile(file);
  EXPECT_EQ(LinesOf(read), expected);
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[2].text, "<8703> <ULONG> <VT_BSTR> <end>");
  const std::vector<StaticDataLine> first = {{1, 1u}};
  EXPECT_EQ(
      LinesOf(ParseStaticDataFile("<1> <ULONG> <VT_UI4> <1>\r\n\x1A<2> <ULONG> <VT_UI4> <2>\r\n")),
      first);
}

std::string Encode(CCmdStatData& command) {
  std::string bytes(command.Length(), '\0');
  uint32_t length = static_cast<uint32_t>(bytes.size());
  command.Encode(reinterpret_cast<uint8_t*>(bytes.data()), length);
  return bytes.substr(0, length);
}

constexpr std::array<uint8_t, kPeerIdFieldSize> kPeerId = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                           '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};

TEST(StatCommandTest, EncodesHeadAndSubPacketsByteForByte) {
  CCmdStatData command(kPeerId);
  ASSERT_TRUE(command.Add(
      std::make_unique<CCmdSubStatData>(IntegerValues{{8001, 3}}, StringValues{{8700, "abc"}})));
  ASSERT_TRUE(command.Add(std::make_unique<CCmdSubStatData>(IntegerValues{}, StringValues{})));
  EXPECT_EQ(command.Length(), 27u + 21 + 8);
  EXPECT_EQ(Encode(command),
            "\x1B\0"
            "\x01"
            "0123456789ABCDEF"
            "\0\0"
            "\x1D\0\0\0"  // 21 + 8
            "\x02\0"
            "\x07\0\0\0"
            "\x06\0\0\0"
            "\xFC\x21\x03\0abc"
            "\x41\x1F\x03\0\0\0"
            "\0\0\0\0"
            "\0\0\0\0"sv);
  // Encoding hands the sub-packets out.
  EXPECT_TRUE(command.empty());
  EXPECT_EQ(command.Length(), kStatHeadLength);
}

TEST(StatCommandTest, NeitherLengthNorCountOverflowsItsField) {
  CCmdStatData command(kPeerId);
  ASSERT_TRUE(command.Add(std::make_unique<CCmdSubStatData>(
      IntegerValues{}, StringValues{{1, std::string(70000, 'x')}})));
  const std::string bytes = Encode(command);
  ASSERT_EQ(bytes.size(), 27u + 8 + 4 + 0xFFFF);
  EXPECT_EQ(bytes.substr(35, 4), "\x01\0\xFF\xFF"sv);

  for (size_t i = 0; i < kMostSubPackets; ++i) {
    ASSERT_TRUE(command.Add(std::make_unique<CCmdSubStatData>(IntegerValues{}, StringValues{})));
  }
  EXPECT_FALSE(command.Add(std::make_unique<CCmdSubStatData>(IntegerValues{}, StringValues{})));
  EXPECT_EQ(Encode(command).substr(25, 2), "\xFF\xFF"sv);
}

TEST(StatCommandTest, AShortBufferIsAnErrorAndNotAnOverrun) {
  CCmdStatData command(kPeerId);
  ASSERT_TRUE(
      command.Add(std::make_unique<CCmdSubStatData>(IntegerValues{{1, 2}}, StringValues{})));
  std::string bytes(command.Length() - 1, '\0');
  uint32_t length = static_cast<uint32_t>(bytes.size());
  EXPECT_THROW(command.Encode(reinterpret_cast<uint8_t*>(bytes.data()), length), io_exception);
}

std::string Formatted(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::string text = LogFormat(kLogRecordSize, format, arguments);
  va_end(arguments);
  return text;
}

TEST(LogFormatTest, GrowsToTheLongestTextAndReplacesLongerOnes) {
  const std::string long_text(5000, 'x');
  EXPECT_EQ(Formatted("%s!", long_text.c_str()), long_text + "!");
  const std::string longest(kLongestLogText - 1, 'y');
  EXPECT_EQ(Formatted("%s", longest.c_str()), longest);
  const std::string too_long(kLongestLogText, 'z');
  const std::string notice = Formatted("%s", too_long.c_str());
  EXPECT_NE(notice.find("300000"), std::string::npos);
  EXPECT_LT(notice.size(), 200u);
  EXPECT_EQ(Formatted(nullptr), "");
}

}  // namespace
}  // namespace ovix::hubrin
