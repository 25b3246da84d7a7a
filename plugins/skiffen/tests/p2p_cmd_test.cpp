#include "plugins/skiffen/p2p_cmd.h"

#include <gtest/gtest.h>

#include <functional>

#include "common/base/encoding.h"

namespace ovix::skiffen {
namespace {

using Bytes = std::vector<uint8_t>;

// Spaces are for the reader only.
Bytes FromHex(std::string text) {
  std::erase(text, ' ');
  return base::FromHex(text).value();
}

std::string Hex(const Bytes& bytes) {
  return base::ToHex(bytes);
}

Bytes Encode(const p2p_cmd& command) {
  Bytes frame(command.frame_length(), 0xEE);
  EXPECT_EQ(command.encode(frame), frame.size());
  return frame;
}

cid_bytes Counting() {
  cid_bytes cid;
  for (uint8_t i = 0; i < cid.size(); ++i) cid[i] = i + 1;
  return cid;
}

constexpr const char* kHeader = "C548B632 0A00";

struct ExactCase {
  const char* name;
  std::function<std::unique_ptr<p2p_cmd>()> make;
  std::string frame;
};

const ExactCase kExactCases[] = {
    {"handshake",
     [] {
       auto c = std::make_unique<cmd_hand_shake>();
       c->m_role = kRoleReceiver;
       c->m_tcid = Counting();
       c->m_filesize = 0x0102030405060708;
       c->m_peer_id = "AB";
       c->m_listen_port = 0x1234;
       c->m_user_name = "u";
       return c;
     },
     std::string(kHeader) +
         "38000000 6400 02 14000000 0102030405060708090A0B0C0D0E0F1011121314 0807060504030201"
         " 02000000 4142 04000000 00000000 3412 01000000 75"},
    {"handshake answer",
     [] {
       auto c = std::make_unique<cmd_hand_shake_resp>();
       c->m_result = 1;
       return c;
     },
     std::string(kHeader) + "03000000 6500 01"},
    {"request",
     [] {
       auto c = std::make_unique<cmd_request>();
       c->m_flag = 1;
       c->m_file_postion = 0x100000000;
       c->m_file_lenth = 8192;
       c->m_limit = 8192;
       return c;
     },
     std::string(kHeader) + "13000000 6600 01 0000000001000000 00200000 00200000"},
    {"request answer",
     [] {
       auto c = std::make_unique<cmd_request_resp>();
       c->m_position = 5;
       c->m_data = {'x', 'y', 'z'};
       return c;
     },
     std::string(kHeader) + "12000000 6700 00 0500000000000000 03000000 78797A"},
    {"block hash query",
     [] {
       auto c = std::make_unique<cmd_get_bcid>();
       c->m_block_index = 7;
       return c;
     },
     std::string(kHeader) + "06000000 6800 07000000"},
    {"block hash answer",
     [] {
       auto c = std::make_unique<cmd_get_bcid_resp>();
       c->m_block_index = 2;
       c->m_hash.fill(0xAA);
       return c;
     },
     std::string(kHeader) + "23000000 6900 00 02000000 14000000" + std::string(40, 'A') +
         " 00000000"},
    {"status",
     [] {
       auto c = std::make_unique<cmd_notify_status>();
       c->m_percent = 42;
       c->m_speed = 0x01020304;
       return c;
     },
     std::string(kHeader) + "0C000000 6A00 00 00000000 2A 04030201"},
    {"status answer",
     [] {
       auto c = std::make_unique<cmd_notify_status_resp>();
       c->m_need_next_status = 1;
       return c;
     },
     std::string(kHeader) + "03000000 6B00 01"},
    {"relay request",
     [] {
       auto c = std::make_unique<cmd_relay_request>();
       c->m_rPeerID = "R";
       c->m_rSessionKey = 0x11223344;
       c->m_lPeerID = "LL";
       c->m_lSessionKey = 5;
       c->m_expectData = 0x1000;
       return c;
     },
     std::string(kHeader) +
         "1D000000 3200 01000000 52 44332211 02000000 4C4C 05000000 0010000000000000"},
    {"relay answer", [] { return std::make_unique<cmd_relay_resp>(); },
     std::string(kHeader) + "03000000 3300 00"},
};

TEST(P2pCmdTest, EveryCommandEncodesToItsExactBytesAndDecodesBack) {
  for (const ExactCase& c : kExactCases) {
    SCOPED_TRACE(c.name);
    const auto command = c.make();
    const Bytes frame = Encode(*command);
    EXPECT_EQ(Hex(frame), Hex(FromHex(c.frame)));
    if (command->type_id() == CMD_TYPEID_RELAY_REQUEST) {
      // Only ever sent: one that arrives is a decoding failure.
      EXPECT_THROW(decode_frame(frame), dc_exception);
      continue;
    }
    const auto decoded = decode_frame(frame);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->type_id(), command->type_id());
    EXPECT_EQ(decoded->name(), command->name());
    EXPECT_EQ(Hex(Encode(*decoded)), Hex(frame));
  }
}

TEST(P2pCmdTest, FixedFramesHaveTheirLengths) {
  EXPECT_EQ(cmd_hand_shake().frame_length(), 63u);
  EXPECT_EQ(cmd_request().frame_length(), 29u);
  EXPECT_EQ(cmd_get_bcid().frame_length(), 16u);
  for (const uint16_t type : {CMD_HAND_SHAKE_RESP, CMD_NOTIFY_STATUS_RESP, CMD_TYPEID_RELAY_RESP})
    EXPECT_EQ(create_cmd_by_type(type)->frame_length(), 13u) << type;

  cmd_request_resp full;
  full.m_data.assign(kMaxRequestData, 1);
  EXPECT_EQ(full.body_length(), 8207u);
  EXPECT_EQ(Encode(full).size(), 8217u);
}

TEST(P2pCmdTest, TheFactoryKnowsExactlyTheTenTypes) {
  int known = 0;
  for (uint32_t type = 0; type <= 0xFFFF; ++type) {
    const auto command = create_cmd_by_type(static_cast<uint16_t>(type));
    if (!command) continue;
    ++known;
    EXPECT_EQ(command->type_id(), type);
  }
  EXPECT_EQ(known, 10);
}

struct FailureCase {
  const char* name;
  std::string frame;
  std::string message;  // empty: any decoding failure
};

const FailureCase kFailureCases[] = {
    {"string length of all bits",
     std::string(kHeader) + "28000000 6400 02 14000000" + std::string(40, '0') +
         " 0000000000000000 FFFFFFFF 00",
     "string length [4294967295] is greater than buffer size[1]! it's illegal!"},
    {"cid longer than the bytes left", std::string(kHeader) + "08000000 6400 02 FF000000 00",
     "cid length [255] is greater than buffer size[1]! it's illegal!"},
    {"cid of 21 bytes",
     std::string(kHeader) + "1D000000 6400 02 15000000" + std::string(42, '0') + " 00", ""},
    {"request answer claiming more data than follows",
     std::string(kHeader) + "11000000 6700 00 0000000000000000 05000000 4142",
     "copy bytes count[5] is greater than buffer size[2]."},
    {"request answer above 8192 bytes",
     std::string(kHeader) + "10200000 6700 00 0000000000000000 01200000" +
         std::string(2 * 8193, '0'),
     ""},
    {"status data above 128 bytes",
     std::string(kHeader) + "8D000000 6A00 00 81000000" + std::string(2 * 129, '0') + "00 00000000",
     ""},
    {"body too short for its type", std::string(kHeader) + "04000000 6800 0700",
     "buffer is insufficient to read!"},
    {"unknown type", std::string(kHeader) + "03000000 6C00 00", ""},
};

TEST(P2pCmdTest, HostileFramesFailToDecode) {
  for (const FailureCase& c : kFailureCases) {
    SCOPED_TRACE(c.name);
    try {
      decode_frame(FromHex(c.frame));
      ADD_FAILURE() << "decoded";
    } catch (const dc_exception& e) {
      if (!c.message.empty()) {
        EXPECT_STREQ(e.what(), c.message.c_str());
      }
    }
  }
}

TEST(P2pCmdTest, AnswersRefuseAnotherTypesFrame) {
  const Bytes frame = FromHex(std::string(kHeader) + "03000000 6B00 01");
  for (const uint16_t type : {CMD_HAND_SHAKE_RESP, CMD_REQUEST_RESP, CMD_GET_BCID_RESP}) {
    const auto command = create_cmd_by_type(type);
    try {
      command->decode(frame);
      ADD_FAILURE() << type;
    } catch (const p2p_cmd_exception& e) {
      EXPECT_STREQ(e.what(), "cmd_typeid not match: 107");
    }
  }
  cmd_notify_status_resp status_answer;
  EXPECT_THROW(status_answer.decode(FromHex(std::string(kHeader) + "03000000 6500 01")),
               p2p_cmd_exception);
}

TEST(P2pCmdTest, ShortCidsFillOnlyTheirBytes) {
  // A handshake whose cid has 0 bytes, then one whose cid has 2.
  const std::string tail = "0000000000000000 00000000 04000000 00000000 0000 00000000";
  auto empty = decode_frame(FromHex(std::string(kHeader) + "21000000 6400 01 00000000" + tail));
  EXPECT_EQ(static_cast<cmd_hand_shake&>(*empty).m_tcid, cid_bytes{});

  auto two = decode_frame(FromHex(std::string(kHeader) + "23000000 6400 01 02000000 ABCD" + tail));
  cid_bytes expected{};
  expected[0] = 0xAB;
  expected[1] = 0xCD;
  EXPECT_EQ(static_cast<cmd_hand_shake&>(*two).m_tcid, expected);
}

TEST(P2pCmdTest, RefusedAnswersCarryNothingMoreWhateverFollows) {
  const auto request = decode_frame(FromHex(std::string(kHeader) + "07000000 6700 09 FFFFFFFF"));
  const auto& answer = static_cast<cmd_request_resp&>(*request);
  EXPECT_EQ(answer.m_result, 9);
  EXPECT_EQ(answer.m_position, 0u);
  EXPECT_TRUE(answer.m_data.empty());

  const auto hash = decode_frame(FromHex(std::string(kHeader) + "03000000 6900 01"));
  EXPECT_EQ(static_cast<cmd_get_bcid_resp&>(*hash).m_result, 1);
}

TEST(P2pCmdTest, AnyMagicIsDecodedAndKept) {
  const auto command = decode_frame(FromHex("01020304 0700 03000000 6500 00"));
  EXPECT_EQ(command->magic(), 0x04030201u);
  EXPECT_EQ(command->header_length(), 7);
  EXPECT_EQ(command->type_id(), CMD_HAND_SHAKE_RESP);
}

TEST(P2pCmdTest, TheHeaderDecidesHowMuchBodyIsRead) {
  const frame_header header = decode_frame_header(FromHex("00000000 0000 00800000"));
  EXPECT_EQ(header.body_length, 0x8000u);
  EXPECT_TRUE(body_length_acceptable(0x8000));
  EXPECT_FALSE(body_length_acceptable(0x8001));
  EXPECT_FALSE(body_length_acceptable(0));
}

TEST(P2pCmdTest, EncodingNeedsRoomForTheWholeFrame) {
  cmd_request request;
  Bytes small(28);
  EXPECT_THROW(request.encode(small), p2p_cmd_exception_insufficient_write);
  Bytes tiny(9);
  EXPECT_THROW(request.encode(tiny), std::logic_error);

  Bytes room(8);
  byte_stream stream{std::span<uint8_t>(room)};
  EXPECT_THROW(stream.write_string("12345"), p2p_cmd_exception_insufficient_write);
  EXPECT_EQ(stream.get_bytes_written(), 0u);
}

TEST(P2pCmdTest, DescriptionsNameTheFields) {
  cmd_hand_shake handshake;
  handshake.m_tcid = Counting();
  handshake.m_filesize = 5000000000;
  handshake.m_listen_port = 80;
  EXPECT_EQ(handshake.describe(),
            "m_cmd_typeid:100\r\nm_tcid: 0102030405060708090A0B0C0D0E0F1011121314\r\n"
            "m_filesize: 5000000000\r\nm_listen_port: 80\r\n");

  cmd_relay_request relay;
  relay.m_rPeerID = "R";
  relay.m_rSessionKey = 0xFFFFFFFF;
  relay.m_lPeerID = "L";
  relay.m_expectData = 12;
  EXPECT_EQ(relay.describe_fields(),
            "m_cmd_typeid: 50\r\nm_rPeerID: R\r\nm_rSessionKey: -1\r\nm_lPeerID: L\r\n"
            "m_lSessionKey: 0\r\nm_expectData: 12\r\n");
  EXPECT_EQ(cmd_notify_status_resp().describe_fields(), "m_need_next_status: 0\r\n");
}

}  // namespace
}  // namespace ovix::skiffen
