#include "plugins/tallo/hub_packet.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "common/base/cipher.h"
#include "common/base/hash.h"
#include "common/com_utility/string_setter.h"
#include "plugins/tallo/command.h"
#include "tests/support/files.h"
#include "tests/support/statistics_hub.h"

namespace ovix::tallo {
namespace {

using namespace std::literals;

const base::Bytes kHead = {1, 0, 0, 0, 9, 0, 0, 0};

base::Bytes RawDecrypt(base::ByteSpan encrypted) {
  return base::AesEcb(base::CipherDirection::kDecrypt, base::Hash(base::HashAlgorithm::kMd5, kHead),
                      encrypted);
}

base::Bytes RawEncrypt(base::Bytes plain) {
  return base::AesEcb(base::CipherDirection::kEncrypt, base::Hash(base::HashAlgorithm::kMd5, kHead),
                      plain);
}

com::Ptr<cmd_report_statistic> NewReport() {
  auto report = com::Ptr<cmd_report_statistic>::Adopt(new cmd_report_statistic(nullptr));
  report->peer_id = "0123456789ABCDEF";
  report->product_flag = 3;
  report->module_name = "metrel";
  report->stat_data_name = "metrel_stat";
  report->stat_data = "metrel_stat{}";
  return report;
}

TEST(HubPacketTest, PaddingAlwaysAddsOneToSixteenBytes) {
  const struct {
    size_t plain;
    size_t encrypted;
    uint8_t last;
  } cases[] = {{0, 16, 16}, {15, 16, 1}, {16, 32, 16}, {17, 32, 15}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plain);
    const base::Bytes plain(c.plain, 0xAB);
    const base::Bytes encrypted = Encrypt(kHead, plain);
    ASSERT_EQ(encrypted.size(), c.encrypted);
    const base::Bytes raw = RawDecrypt(encrypted);
    EXPECT_EQ(raw.back(), c.last);
    EXPECT_EQ(Decrypt(kHead, encrypted), plain);
  }
}

TEST(HubPacketTest, DecryptionRefusesWrongLengthsAndPaddingButNotOddPadBytes) {
  EXPECT_THROW(Decrypt(kHead, {}), io_exception);
  EXPECT_THROW(Decrypt(kHead, base::Bytes(17)), io_exception);
  for (const uint8_t last : {0, 17, 0x80}) {
    base::Bytes block(16, 1);
    block.back() = last;
    EXPECT_THROW(Decrypt(kHead, RawEncrypt(block)), io_exception) << int{last};
  }
  // Only the last byte is read: the one before it may hold anything.
  base::Bytes block(16, 'x');
  block[14] = 9;
  block[15] = 2;
  EXPECT_EQ(Decrypt(kHead, RawEncrypt(block)), base::Bytes(14, 'x'));
}

TEST(HubPacketTest, TheSequenceWrapsAfterItsLimit) {
  SetSequenceForTesting(0x3FFFFFFF);
  EXPECT_EQ(NextSequence(), 0x40000000u);
  EXPECT_EQ(NextSequence(), 0u);
  EXPECT_EQ(NextSequence(), 1u);
}

TEST(HubPacketTest, AReportIsWhatTheHubReads) {
  SetSequenceForTesting(41);
  const auto report = NewReport();
  ULONG length = 0;
  ASSERT_EQ(report->GetLength(&length), S_OK);
  EXPECT_EQ(length, 20u + (4 + 16) + 4 + 4 + 4 + (4 + 6) + (4 + 11) + (4 + 13));

  base::Bytes buffer(length + 64, 0xEE);
  ULONG written = static_cast<ULONG>(buffer.size());
  ASSERT_EQ(report->Encode(buffer.data(), &written), S_OK);
  const auto decoded = test::DecodeHubReport(base::AsText(base::ByteSpan(buffer).first(written)));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->sequence, 42u);
  EXPECT_EQ(decoded->type, 3035);
  EXPECT_EQ(decoded->compress, 256);
  EXPECT_EQ(decoded->peer_id, "0123456789ABCDEF");
  EXPECT_EQ(decoded->product_flag, 3u);
  EXPECT_EQ(decoded->module_name, "metrel");
  EXPECT_EQ(decoded->stat_data, "metrel_stat{}");
  EXPECT_EQ(buffer[written], 0xEE);
}

TEST(HubPacketTest, EncodeFailsRatherThanWritePastItsBuffer) {
  const auto report = NewReport();
  for (const ULONG size : {0u, 19u, 40u}) {
    base::Bytes buffer(64, 0xEE);
    ULONG written = size;
    EXPECT_EQ(report->Encode(buffer.data(), &written), E_FAIL) << size;
    EXPECT_TRUE(
        std::all_of(buffer.begin() + size, buffer.end(), [](uint8_t b) { return b == 0xEE; }));
  }
}

TEST(HubPacketTest, TheResponseDecodesAnswersAndRefusesBrokenOnes) {
  const auto report = NewReport();
  com::Ptr<ICommand> response;
  ASSERT_EQ(report->GetResponse(response.put()), S_OK);
  auto* answer = static_cast<cmd_report_statistic_resp*>(report->response());
  ULONG length = 0;
  response->GetLength(&length);
  EXPECT_EQ(length, 20u);

  for (const bool compress : {false, true}) {
    const std::string packet = test::EncodeHubAnswer(1, 7, "{stat_strategy=#0;}", compress);
    ASSERT_EQ(response->Decode(base::AsBytes(packet).data(), static_cast<ULONG>(packet.size())),
              S_OK);
    EXPECT_EQ(answer->result_data(), "{stat_strategy=#0;}");
    EXPECT_EQ(answer->type(), 3036);
  }

  const std::string corrupt = test::EncodeCorruptHubAnswer(1, 8);
  EXPECT_EQ(response->Decode(base::AsBytes(corrupt).data(), static_cast<ULONG>(corrupt.size())),
            E_FAIL);
  const std::string whole = test::EncodeHubAnswer(1, 9, "x");
  for (const size_t cut : {size_t{0}, size_t{11}, size_t{12}, whole.size() - 1}) {
    EXPECT_EQ(response->Decode(base::AsBytes(whole).data(), static_cast<ULONG>(cut)), E_FAIL)
        << cut;
  }
}

TEST(HubPacketTest, AStringLongerThanItsPacketIsIllegal) {
  base::ByteWriter body;
  body.Write<uint32_t>(50);
  body.WriteText("short");
  base::ByteReader reader(body.bytes());
  try {
    ReadString(reader);
    FAIL();
  } catch (const io_exception& error) {
    EXPECT_STREQ(error.what(), "string length [50] is greater than buffer size[5]! it's illegal!");
  }
}

TEST(HubPacketTest, UncompressGivesUpBeyondSixteenTimesItsInput) {
  const base::Bytes zeros(100'000, 0);
  const base::Bytes packed = Compress(zeros);
  ASSERT_GT(zeros.size(), (packed.size() + 12) * 16);
  try {
    Uncompress(packed);
    FAIL();
  } catch (const io_exception& error) {
    EXPECT_STREQ(error.what(), " uncompress error! ");
  }
  // Bytes that don't compress grow a little, well within the bound.
  const base::Bytes noise = base::ToBytes(base::AsBytes(test::RandomBytes(1000)));
  EXPECT_EQ(Uncompress(Compress(noise)), noise);
}

// A failed internal check is a logic error naming its expression, file and line.
TEST(HubPacketTest, InternalChecksNameTheirExpression) {
  const auto expect_check = [](const auto& call, const std::string& expression) {
    try {
      call();
      ADD_FAILURE() << expression;
    } catch (const std::logic_error& error) {
      EXPECT_EQ(
          std::string(error.what()).rfind(expression + " not true, file: hub_packet.cpp line: ", 0),
          0u)
          << error.what();
    }
  };
  base::Bytes small(19);
  expect_check([&] { EncodePacket({}, {}, small); }, "(0)");
  expect_check([] { Compress({}); }, "(buff_ptr != 0 && buff_len > 0)");
  expect_check([] { Uncompress({}); }, "(buff_ptr != 0 && buff_len > 0)");
}

TEST(HubPacketTest, CommandsKnowOnlyTheirOwnInterface) {
  const auto report = NewReport();
  com::Ptr<IUnknown> unknown;
  EXPECT_EQ(report->QueryInterface(IID_IUnknown, unknown.put_void()), E_NOINTERFACE);
  EXPECT_FALSE(unknown);
  com::Ptr<ICommand> command;
  EXPECT_EQ(report->QueryInterface(IID_ICommand, command.put_void()), S_OK);

  std::string text = "old";
  com_utility::CStringSetter setter(text);
  EXPECT_EQ(setter.QueryInterface(IID_IUnknown, unknown.put_void()), E_NOINTERFACE);
  EXPECT_EQ(setter.AddRef(), 2u);
  EXPECT_EQ(setter.Release(), 1u);
  EXPECT_EQ(setter.SetString({0, "ignored"}), S_OK);
  EXPECT_EQ(text, "");
  EXPECT_EQ(setter.SetString(com_utility::ToTag("abc")), S_OK);
  EXPECT_EQ(text, "abc");
}

TEST(HubPacketTest, DescribeDumpsTheHeaderAndBody) {
  SetSequenceForTesting(4);
  const auto report = NewReport();
  com::Ptr<ICommand> response;
  report->GetResponse(response.put());
  std::string text;
  {
    com_utility::CStringSetter setter(text);
    ASSERT_EQ(response->Describe(&setter), S_OK);
  }
  EXPECT_EQ(text,
            "Version: 0\r\nSequence: 6\r\n_body_len: 0\r\nClient Version:0(0,0)\r\n"
            "need compress: 0\r\nCommands: 3036[cmd_report_statistic_resp]\r\nParameters: \n"
            "result_data: \r\n\r\n");
}

}  // namespace
}  // namespace ovix::tallo
