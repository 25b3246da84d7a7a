#include "plugins/skiffen/p2p_cmd.h"

#include <algorithm>
#include <atomic>

#include "common/com_utility/check.h"
#include "plugins/skiffen/hex_text.h"

// The frame's checks name the command base that made them.
#define CMD_CHECK(expression)                                                                 \
  do {                                                                                        \
    if (!(expression))                                                                        \
      ::ovix::com_utility::ThrowCheckFailure("(" #expression ")", source_module(), __LINE__); \
  } while (false)

namespace ovix::skiffen {
namespace {

std::atomic<cmd_origin (*)()> origin_source{nullptr};

// A string's or a raw field's u32 count and its bytes.
uint32_t counted_length(size_t bytes) {
  return static_cast<uint32_t>(4 + bytes);
}

std::string signed_text(uint32_t value) {
  return std::to_string(static_cast<int32_t>(value));
}

}  // namespace

uint64_t byte_stream::read_integer(size_t width) {
  if (bytes_left_to_read() < width) throw p2p_cmd_exception_insufficient_read();
  uint64_t value = 0;
  for (size_t i = width; i-- > 0;) value = value << 8 | input_[read_ + i];
  read_ += width;
  return value;
}

void byte_stream::write_integer(uint64_t value, size_t width) {
  if (bytes_left_to_write() < width) throw p2p_cmd_exception_insufficient_write();
  for (size_t i = 0; i < width; ++i) output_[written_ + i] = static_cast<uint8_t>(value >> 8 * i);
  written_ += width;
}

std::string byte_stream::read_string() {
  const uint32_t length = read_u32();
  if (length > bytes_left_to_read())
    throw dc_exception("string length [" + std::to_string(length) +
                       "] is greater than buffer size[" + std::to_string(bytes_left_to_read()) +
                       "]! it's illegal!");
  std::string text(reinterpret_cast<const char*>(input_.data() + read_), length);
  read_ += length;
  return text;
}

void byte_stream::read_cid(cid_bytes& cid) {
  const uint32_t length = read_u32();
  if (length > bytes_left_to_read())
    throw dc_exception("cid length [" + std::to_string(length) + "] is greater than buffer size[" +
                       std::to_string(bytes_left_to_read()) + "]! it's illegal!");
  if (length > cid.size())
    throw dc_exception("cid length [" + std::to_string(length) + "] is greater than " +
                       std::to_string(cid.size()));
  std::copy_n(input_.begin() + read_, length, cid.begin());
  read_ += length;
}

std::vector<uint8_t> byte_stream::read_counted_bytes(uint32_t capacity) {
  const uint32_t count = read_u32();
  if (count > bytes_left_to_read())
    throw dc_exception("copy bytes count[" + std::to_string(count) +
                       "] is greater than buffer size[" + std::to_string(bytes_left_to_read()) +
                       "].");
  if (count > capacity)
    throw dc_exception("copy bytes count[" + std::to_string(count) + "] is greater than capacity[" +
                       std::to_string(capacity) + "].");
  const uint8_t* const first = input_.data() + read_;
  std::vector<uint8_t> bytes(first, first + count);
  read_ += count;
  return bytes;
}

void byte_stream::write_string(const std::string& text) {
  if (bytes_left_to_write() < counted_length(text.size()))
    throw p2p_cmd_exception_insufficient_write();
  write_u32(static_cast<uint32_t>(text.size()));
  write_bytes({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

void byte_stream::write_cid(const cid_bytes& cid) {
  if (bytes_left_to_write() < counted_length(cid.size()))
    throw p2p_cmd_exception_insufficient_write();
  write_u32(static_cast<uint32_t>(cid.size()));
  write_bytes(cid);
}

void byte_stream::write_bytes(std::span<const uint8_t> bytes) {
  if (bytes_left_to_write() < bytes.size()) throw p2p_cmd_exception_insufficient_write();
  // Through plain pointers, which the library copies as one block: a data answer is 8 KiB.
  std::copy_n(bytes.data(), bytes.size(), output_.data() + written_);
  written_ += bytes.size();
}

void set_cmd_origin_source(cmd_origin (*source)()) {
  origin_source = source;
}

p2p_cmd::p2p_cmd(uint16_t type_id, std::string name) : type_id_(type_id), name_(std::move(name)) {
  if (const auto source = origin_source.load()) origin_ = source();
}

size_t p2p_cmd::encode(std::span<uint8_t> buffer) const {
  if (buffer.size() < kFrameHeaderLength) CMD_CHECK(false);
  const size_t length = frame_length();
  if (buffer.size() < length) throw p2p_cmd_exception_insufficient_write();
  std::fill_n(buffer.begin(), length, uint8_t{0});
  byte_stream stream(buffer.first(length));
  stream.write_u32(kFrameMagic);
  stream.write_u16(kFrameHeaderLength);
  stream.write_u32(body_length());
  encode_body(stream);
  return length;
}

void p2p_cmd::decode(std::span<const uint8_t> buffer) {
  const size_t buff_size = buffer.size();
  if (buff_size < kFrameHeaderLength) CMD_CHECK(false);
  byte_stream decode_data(buffer);
  magic_ = decode_data.read_u32();
  header_length_ = decode_data.read_u16();
  const uint32_t body_len = decode_data.read_u32();
  CMD_CHECK(body_len == buff_size - decode_data.get_bytes_read());
  byte_stream body(buffer.subspan(kFrameHeaderLength));
  decode_body(body);
}

std::string p2p_cmd::describe() const {
  return "m_cmd_typeid:" + std::to_string(type_id_) + "\r\n" + describe_fields();
}

void p2p_cmd::check_type_id(uint16_t type_id) const {
  if (type_id != type_id_)
    throw p2p_cmd_exception("cmd_typeid not match: " + std::to_string(type_id));
}

// CMD_HAND_SHAKE

uint32_t cmd_hand_shake::body_length() const {
  return static_cast<uint32_t>(53 + m_peer_id.size() + m_user_name.size());
}

void cmd_hand_shake::encode_body(byte_stream& stream) const {
  stream.write_u16(type_id_);
  stream.write_u8(m_role);
  stream.write_cid(m_tcid);
  stream.write_u64(m_filesize);
  stream.write_string(m_peer_id);
  stream.write_u32(kHandshakeSpareSize);
  const uint8_t spare[kHandshakeSpareSize] = {};
  stream.write_bytes(spare);
  stream.write_u16(m_listen_port);
  stream.write_string(m_user_name);
}

void cmd_hand_shake::decode_body(byte_stream& stream) {
  type_id_ = stream.read_u16();
  m_role = stream.read_u8();
  stream.read_cid(m_tcid);
  m_filesize = stream.read_u64();
  m_peer_id = stream.read_string();
  stream.read_counted_bytes(kHandshakeSpareSize);
  m_listen_port = stream.read_u16();
  m_user_name = stream.read_string();
}

std::string cmd_hand_shake::describe_fields() const {
  return "m_tcid: " + cid_to_hex(m_tcid) + "\r\nm_filesize: " + std::to_string(m_filesize) +
         "\r\nm_listen_port: " + std::to_string(m_listen_port) + "\r\n";
}

// CMD_HAND_SHAKE_RESP

void cmd_hand_shake_resp::encode_body(byte_stream& stream) const {
  stream.write_u16(type_id_);
  stream.write_u8(m_result);
}

void cmd_hand_shake_resp::decode_body(byte_stream& stream) {
  check_type_id(stream.read_u16());
  m_result = stream.read_u8();
}

std::string cmd_hand_shake_resp::describe_fields() const {
  return "result: " + std::to_string(m_result) + "\r\n";
}

// CMD_REQUEST

void cmd_request::encode_body(byte_stream& stream) const {
  stream.write_u16(type_id_);
  stream.write_u8(m_flag);
  stream.write_u64(m_file_postion);
  stream.write_u32(m_file_lenth);
  stream.write_u32(m_limit);
}

void cmd_request::decode_body(byte_stream& stream) {
  type_id_ = stream.read_u16();
  m_flag = stream.read_u8();
  m_file_postion = stream.read_u64();
  m_file_lenth = stream.read_u32();
  m_limit = stream.read_u32();
}

std::string cmd_request::describe_fields() const {
  return "m_cmd_typeid: " + std::to_string(type_id_) +
         "\r\nm_file_postion: " + std::to_string(m_file_postion) +
         "\r\nm_file_lenth: " + signed_text(m_file_lenth) + "\r\n";
}

// CMD_REQUEST_RESP

uint32_t cmd_request_resp::body_length() const {
  return static_cast<uint32_t>(15 + m_data.size());
}

void cmd_request_resp::encode_body(byte_stream& stream) const {
  stream.write_u16(type_id_);
  stream.write_u8(m_result);
  stream.write_u64(m_position);
  stream.write_u32(static_cast<uint32_t>(m_data.size()));
  stream.write_bytes(m_data);
}

void cmd_request_resp::decode_body(byte_stream& stream) {
  check_type_id(stream.read_u16());
  m_result = stream.read_u8();
  if (m_result != 0) return;
  m_position = stream.read_u64();
  m_data = stream.read_counted_bytes(kMaxRequestData);
}

std::string cmd_request_resp::describe_fields() const {
  return "result: " + std::to_string(m_result) + "\r\n";
}

// CMD_GET_BCID

void cmd_get_bcid::encode_body(byte_stream& stream) const {
  stream.write_u16(type_id_);
  stream.write_u32(m_block_index);
}

void cmd_get_bcid::decode_body(byte_stream& stream) {
  type_id_ = stream.read_u16();
  m_block_index = stream.read_u32();
}

std::string cmd_get_bcid::describe_fields() const {
  return "m_cmd_typeid: " + std::to_string(type_id_) +
         "\r\nm_block_index: " + signed_text(m_block_index) + "\r\n";
}

// CMD_GET_BCID_RESP

void cmd_get_bcid_resp::encode_body(byte_stream& stream) const {
  // The 4 spare bytes at the end stay as the frame encoder cleared them.
  stream.write_u16(type_id_);
  stream.write_u8(m_result);
  stream.write_u32(m_block_index);
  stream.write_cid(m_hash);
}

void cmd_get_bcid_resp::decode_body(byte_stream& stream) {
  check_type_id(stream.read_u16());
  m_result = stream.read_u8();
  if (m_result != 0) return;
  m_block_index = stream.read_u32();
  stream.read_cid(m_hash);
}

std::string cmd_get_bcid_resp::describe_fields() const {
  return "result: " + std::to_string(m_result) + "\r\n";
}

// CMD_NOTIFY_STATUS

uint32_t cmd_notify_status::body_length() const {
  return static_cast<uint32_t>(12 + m_data.size());
}

void cmd_notify_status::encode_body(byte_stream& stream) const {
  stream.write_u16(type_id_);
  stream.write_u8(m_status);
  stream.write_u32(static_cast<uint32_t>(m_data.size()));
  stream.write_bytes(m_data);
  stream.write_u8(m_percent);
  stream.write_u32(m_speed);
}

void cmd_notify_status::decode_body(byte_stream& stream) {
  type_id_ = stream.read_u16();
  m_status = stream.read_u8();
  m_data = stream.read_counted_bytes(kMaxStatusData);
  m_percent = stream.read_u8();
  m_speed = stream.read_u32();
}

std::string cmd_notify_status::describe_fields() const {
  return "m_cmd_typeid: " + std::to_string(type_id_) + "\r\nm_status: " + std::to_string(m_status) +
         "\r\n";
}

// CMD_NOTIFY_STATUS_RESP

void cmd_notify_status_resp::encode_body(byte_stream& stream) const {
  stream.write_u16(type_id_);
  stream.write_u8(m_need_next_status);
}

void cmd_notify_status_resp::decode_body(byte_stream& stream) {
  check_type_id(stream.read_u16());
  m_need_next_status = stream.read_u8();
}

std::string cmd_notify_status_resp::describe_fields() const {
  return "m_need_next_status: " + std::to_string(m_need_next_status) + "\r\n";
}

// CMD_TYPEID_RELAY_REQUEST

uint32_t cmd_relay_request::body_length() const {
  return static_cast<uint32_t>(26 + m_rPeerID.size() + m_lPeerID.size());
}

void cmd_relay_request::encode_body(byte_stream& stream) const {
  stream.write_u16(type_id_);
  stream.write_string(m_rPeerID);
  stream.write_u32(m_rSessionKey);
  stream.write_string(m_lPeerID);
  stream.write_u32(m_lSessionKey);
  stream.write_u64(m_expectData);
}

void cmd_relay_request::decode_body(byte_stream&) {
  throw dc_exception("CMD_TYPEID_RELAY_REQUEST is never received");
}

std::string cmd_relay_request::describe_fields() const {
  return "m_cmd_typeid: " + std::to_string(type_id_) + "\r\nm_rPeerID: " + m_rPeerID +
         "\r\nm_rSessionKey: " + signed_text(m_rSessionKey) + "\r\nm_lPeerID: " + m_lPeerID +
         "\r\nm_lSessionKey: " + signed_text(m_lSessionKey) +
         "\r\nm_expectData: " + std::to_string(static_cast<int64_t>(m_expectData)) + "\r\n";
}

// CMD_TYPEID_RELAY_RESP

void cmd_relay_resp::encode_body(byte_stream& stream) const {
  stream.write_u16(type_id_);
  stream.write_u8(m_result);
}

void cmd_relay_resp::decode_body(byte_stream& stream) {
  type_id_ = stream.read_u16();
  m_result = stream.read_u8();
}

std::string cmd_relay_resp::describe_fields() const {
  return "m_cmd_typeid: " + std::to_string(type_id_) + "\r\nm_result: " + std::to_string(m_result) +
         "\r\n";
}

std::unique_ptr<p2p_cmd> create_cmd_by_type(uint16_t type_id) {
  switch (type_id) {
    case CMD_HAND_SHAKE:
      return std::make_unique<cmd_hand_shake>();
    case CMD_HAND_SHAKE_RESP:
      return std::make_unique<cmd_hand_shake_resp>();
    case CMD_REQUEST:
      return std::make_unique<cmd_request>();
    case CMD_REQUEST_RESP:
      return std::make_unique<cmd_request_resp>();
    case CMD_GET_BCID:
      return std::make_unique<cmd_get_bcid>();
    case CMD_GET_BCID_RESP:
      return std::make_unique<cmd_get_bcid_resp>();
    case CMD_NOTIFY_STATUS:
      return std::make_unique<cmd_notify_status>();
    case CMD_NOTIFY_STATUS_RESP:
      return std::make_unique<cmd_notify_status_resp>();
    case CMD_TYPEID_RELAY_REQUEST:
      return std::make_unique<cmd_relay_request>();
    case CMD_TYPEID_RELAY_RESP:
      return std::make_unique<cmd_relay_resp>();
  }
  return nullptr;
}

frame_header decode_frame_header(std::span<const uint8_t> header) {
  byte_stream stream(header.first(std::min<size_t>(header.size(), kFrameHeaderLength)));
  frame_header result;
  result.magic = stream.read_u32();
  result.header_length = stream.read_u16();
  result.body_length = stream.read_u32();
  return result;
}

std::unique_ptr<p2p_cmd> decode_frame(std::span<const uint8_t> frame) {
  if (frame.size() < kFrameHeaderLength + 2u) throw p2p_cmd_exception_insufficient_read();
  const uint16_t type_id = static_cast<uint16_t>(frame[10] | frame[11] << 8);
  std::unique_ptr<p2p_cmd> command = create_cmd_by_type(type_id);
  if (!command) throw dc_exception("no command of type " + std::to_string(type_id));
  command->decode(frame);
  return command;
}

}  // namespace ovix::skiffen
