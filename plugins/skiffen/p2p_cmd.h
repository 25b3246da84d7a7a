#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "plugins/skiffen/dc_exception.h"

// The peer transfer protocol. Every command is one frame, all integers little-endian:
//
//   0   u32  magic 0x32B648C5     written always, never compared by a reader
//   4   u16  header length 10
//   6   u32  body length          1 to 32768
//   10  u16  type id              the first field of every body
//   12       the command's fields
//
// A string is a u32 byte count and its bytes, a cid a u32 count (20) and the 20 digest bytes, and
// raw data stands behind a u32 count. No Windows header is included here.
namespace ovix::skiffen {

class p2p_cmd_exception : public dc_exception {
 public:
  using dc_exception::dc_exception;
};

class p2p_cmd_exception_insufficient_read : public p2p_cmd_exception {
 public:
  p2p_cmd_exception_insufficient_read() : p2p_cmd_exception("buffer is insufficient to read!") {}
};

class p2p_cmd_exception_insufficient_write : public p2p_cmd_exception {
 public:
  p2p_cmd_exception_insufficient_write() : p2p_cmd_exception("buffer is insufficient to write!") {}
};

using cid_bytes = std::array<uint8_t, 20>;

inline constexpr uint32_t kFrameMagic = 0x32B648C5;
inline constexpr uint16_t kFrameHeaderLength = 10;
inline constexpr uint32_t kMaxBodyLength = 0x8000;
inline constexpr uint32_t kMaxRequestData = 8192;
inline constexpr uint32_t kMaxStatusData = 128;
inline constexpr uint32_t kHandshakeSpareSize = 4;

enum cmd_type : uint16_t {
  CMD_TYPEID_RELAY_REQUEST = 50,
  CMD_TYPEID_RELAY_RESP = 51,
  CMD_HAND_SHAKE = 100,
  CMD_HAND_SHAKE_RESP = 101,
  CMD_REQUEST = 102,
  CMD_REQUEST_RESP = 103,
  CMD_GET_BCID = 104,
  CMD_GET_BCID_RESP = 105,
  CMD_NOTIFY_STATUS = 106,
  CMD_NOTIFY_STATUS_RESP = 107,
};

// A cursor over a caller's buffer: a read-only one for decoding, a writable one for encoding.
class byte_stream {
 public:
  explicit byte_stream(std::span<const uint8_t> input) : input_(input) {}
  explicit byte_stream(std::span<uint8_t> output) : output_(output) {}

  size_t get_bytes_read() const { return read_; }
  size_t get_bytes_written() const { return written_; }
  size_t bytes_left_to_read() const { return input_.size() - read_; }
  size_t bytes_left_to_write() const { return output_.size() - written_; }

  uint8_t read_u8() { return static_cast<uint8_t>(read_integer(1)); }
  uint16_t read_u16() { return static_cast<uint16_t>(read_integer(2)); }
  uint32_t read_u32() { return static_cast<uint32_t>(read_integer(4)); }
  uint64_t read_u64() { return read_integer(8); }
  std::string read_string();
  // A count from 1 to 20 fills that many bytes and leaves the rest of `cid` as it was.
  void read_cid(cid_bytes& cid);
  // Reads the u32 count and then that many bytes, at most `capacity`.
  std::vector<uint8_t> read_counted_bytes(uint32_t capacity);

  void write_u8(uint8_t value) { write_integer(value, 1); }
  void write_u16(uint16_t value) { write_integer(value, 2); }
  void write_u32(uint32_t value) { write_integer(value, 4); }
  void write_u64(uint64_t value) { write_integer(value, 8); }
  void write_string(const std::string& text);
  void write_cid(const cid_bytes& cid);
  void write_bytes(std::span<const uint8_t> bytes);

 private:
  uint64_t read_integer(size_t width);
  void write_integer(uint64_t value, size_t width);

  std::span<const uint8_t> input_;
  std::span<uint8_t> output_;
  size_t read_ = 0;
  size_t written_ = 0;
};

// What every new command records of where it was made. Nothing of it travels on the wire.
struct cmd_origin {
  std::string product_version = "5.0.0.72";
  std::string local_peer_id;
  uint32_t layer_value = 0;
};

// The plug-in installs its source once the host's services are known; until then commands record
// the defaults.
void set_cmd_origin_source(cmd_origin (*source)());

class p2p_cmd {
 public:
  virtual ~p2p_cmd() = default;

  const std::string& name() const { return name_; }
  uint16_t type_id() const { return type_id_; }
  const cmd_origin& origin() const { return origin_; }

  uint32_t frame_length() const { return body_length() + kFrameHeaderLength; }
  // Answers the frame length. The whole frame is written, also the spare bytes that no field
  // fills.
  size_t encode(std::span<uint8_t> buffer) const;
  // `buffer` holds exactly one frame.
  void decode(std::span<const uint8_t> buffer);
  std::string describe() const;

  // The header values of the last decoded frame, or those that encoding writes.
  uint32_t magic() const { return magic_; }
  uint16_t header_length() const { return header_length_; }

  virtual uint32_t body_length() const = 0;
  virtual std::string describe_fields() const = 0;

 protected:
  p2p_cmd(uint16_t type_id, std::string name);

  virtual void encode_body(byte_stream& stream) const = 0;
  virtual void decode_body(byte_stream& stream) = 0;
  // The name that the frame's internal checks give as their source.
  virtual const char* source_module() const = 0;

  // For the responses, whose decoders refuse another type's frame.
  void check_type_id(uint16_t type_id) const;

  uint16_t type_id_;

 private:
  std::string name_;
  cmd_origin origin_;
  uint32_t magic_ = kFrameMagic;
  uint16_t header_length_ = kFrameHeaderLength;
};

// The commands between two peers.
class skiffen_cmd : public p2p_cmd {
 protected:
  using p2p_cmd::p2p_cmd;
  const char* source_module() const override { return "skiffen_cmd"; }
};

// The commands to a relay server.
class skiffrel_cmd : public p2p_cmd {
 protected:
  using p2p_cmd::p2p_cmd;
  const char* source_module() const override { return "skiffrel_cmd"; }
};

enum handshake_role : uint8_t { kRoleUploader = 1, kRoleReceiver = 2 };

class cmd_hand_shake : public skiffen_cmd {
 public:
  cmd_hand_shake() : skiffen_cmd(CMD_HAND_SHAKE, "CMD_HAND_SHAKE") {}
  uint32_t body_length() const override;
  std::string describe_fields() const override;

  uint8_t m_role = 0;
  cid_bytes m_tcid{};
  uint64_t m_filesize = 0;
  std::string m_peer_id;
  uint16_t m_listen_port = 0;
  std::string m_user_name;

 protected:
  void encode_body(byte_stream& stream) const override;
  void decode_body(byte_stream& stream) override;
};

// `m_result`: 0 accepted, 1 refused.
class cmd_hand_shake_resp : public skiffen_cmd {
 public:
  cmd_hand_shake_resp() : skiffen_cmd(CMD_HAND_SHAKE_RESP, "CMD_HAND_SHAKE_RESP") {}
  uint32_t body_length() const override { return 3; }
  std::string describe_fields() const override;

  uint8_t m_result = 0;

 protected:
  void encode_body(byte_stream& stream) const override;
  void decode_body(byte_stream& stream) override;
};

class cmd_request : public skiffen_cmd {
 public:
  cmd_request() : skiffen_cmd(CMD_REQUEST, "CMD_REQUEST") {}
  uint32_t body_length() const override { return 19; }
  std::string describe_fields() const override;

  uint8_t m_flag = 0;
  uint64_t m_file_postion = 0;
  uint32_t m_file_lenth = 0;
  uint32_t m_limit = 0;

 protected:
  void encode_body(byte_stream& stream) const override;
  void decode_body(byte_stream& stream) override;
};

// Position and data travel only with `m_result` 0; the encoder writes them always.
class cmd_request_resp : public skiffen_cmd {
 public:
  cmd_request_resp() : skiffen_cmd(CMD_REQUEST_RESP, "CMD_REQUEST_RESP") {}
  uint32_t body_length() const override;
  std::string describe_fields() const override;

  uint8_t m_result = 0;
  uint64_t m_position = 0;
  std::vector<uint8_t> m_data;

 protected:
  void encode_body(byte_stream& stream) const override;
  void decode_body(byte_stream& stream) override;
};

class cmd_get_bcid : public skiffen_cmd {
 public:
  cmd_get_bcid() : skiffen_cmd(CMD_GET_BCID, "CMD_GET_BCID") {}
  uint32_t body_length() const override { return 6; }
  std::string describe_fields() const override;

  uint32_t m_block_index = 0;

 protected:
  void encode_body(byte_stream& stream) const override;
  void decode_body(byte_stream& stream) override;
};

// The body ends in 4 spare bytes that carry nothing.
class cmd_get_bcid_resp : public skiffen_cmd {
 public:
  cmd_get_bcid_resp() : skiffen_cmd(CMD_GET_BCID_RESP, "CMD_GET_BCID_RESP") {}
  uint32_t body_length() const override { return 35; }
  std::string describe_fields() const override;

  uint8_t m_result = 0;
  uint32_t m_block_index = 0;
  cid_bytes m_hash{};

 protected:
  void encode_body(byte_stream& stream) const override;
  void decode_body(byte_stream& stream) override;
};

// The receiving side's periodic status: its percent and its bytes per second.
class cmd_notify_status : public skiffen_cmd {
 public:
  cmd_notify_status() : skiffen_cmd(CMD_NOTIFY_STATUS, "CMD_NOTIFY_STATUS") {}
  uint32_t body_length() const override;
  std::string describe_fields() const override;

  uint8_t m_status = 0;
  std::vector<uint8_t> m_data;
  uint8_t m_percent = 0;
  uint32_t m_speed = 0;

 protected:
  void encode_body(byte_stream& stream) const override;
  void decode_body(byte_stream& stream) override;
};

class cmd_notify_status_resp : public skiffen_cmd {
 public:
  cmd_notify_status_resp() : skiffen_cmd(CMD_NOTIFY_STATUS_RESP, "CMD_NOTIFY_STATUS_RESP") {}
  uint32_t body_length() const override { return 3; }
  std::string describe_fields() const override;

  uint8_t m_need_next_status = 0;

 protected:
  void encode_body(byte_stream& stream) const override;
  void decode_body(byte_stream& stream) override;
};

// Sent only: a frame of this type that arrives does not decode.
class cmd_relay_request : public skiffrel_cmd {
 public:
  cmd_relay_request() : skiffrel_cmd(CMD_TYPEID_RELAY_REQUEST, "CMD_TYPEID_RELAY_REQUEST") {}
  uint32_t body_length() const override;
  std::string describe_fields() const override;

  std::string m_rPeerID;
  uint32_t m_rSessionKey = 0;
  std::string m_lPeerID;
  uint32_t m_lSessionKey = 0;
  uint64_t m_expectData = 0;

 protected:
  void encode_body(byte_stream& stream) const override;
  void decode_body(byte_stream& stream) override;
};

class cmd_relay_resp : public skiffrel_cmd {
 public:
  cmd_relay_resp() : skiffrel_cmd(CMD_TYPEID_RELAY_RESP, "CMD_TYPEID_RELAY_RESP") {}
  uint32_t body_length() const override { return 3; }
  std::string describe_fields() const override;

  uint8_t m_result = 0;

 protected:
  void encode_body(byte_stream& stream) const override;
  void decode_body(byte_stream& stream) override;
};

// A new, empty command, or none for a type that no command serves.
std::unique_ptr<p2p_cmd> create_cmd_by_type(uint16_t type_id);

struct frame_header {
  uint32_t magic = 0;
  uint16_t header_length = 0;
  uint32_t body_length = 0;
};

// The first 10 bytes of a frame. Neither the magic nor the header length is compared.
frame_header decode_frame_header(std::span<const uint8_t> header);

// A body length that a reader goes on to read.
constexpr bool body_length_acceptable(uint32_t length) {
  return length != 0 && length <= kMaxBodyLength;
}

// Makes the command from the type id at offset 10 and decodes the whole frame. Every failure is a
// `dc_exception`.
std::unique_ptr<p2p_cmd> decode_frame(std::span<const uint8_t> frame);

}  // namespace ovix::skiffen
