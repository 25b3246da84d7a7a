#include "hubrin/stat_command.h"

#include "hubrin/io_exception.h"
#include "hubrin/log_wrapper.h"

namespace ovix::hubrin {
namespace {

constexpr uint8_t kStatVersion = 1;
constexpr uint16_t kBuildVersion = 0;
constexpr uint32_t kStringEntryHead = 4;
constexpr uint32_t kIntegerEntrySize = 6;

std::string HexOf(std::span<const uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const uint8_t byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

}  // namespace

void CCmdBytesStream::Reserve(size_t count) const {
  if (count > remaining()) throw io_exception("buffer is insufficient to write!");
}

void CCmdBytesStream::WriteInteger(uint64_t value, size_t width) {
  Reserve(width);
  for (size_t i = 0; i < width; ++i) buffer_[written_++] = static_cast<uint8_t>(value >> 8 * i);
}

void CCmdBytesStream::WriteString(std::string_view text) {
  if (text.size() > kLongestStatString) throw io_exception("string is too long to write!");
  Reserve(2 + text.size());
  WriteU16(static_cast<uint16_t>(text.size()));
  for (const char c : text) buffer_[written_++] = static_cast<uint8_t>(c);
}

void CCmdBytesStream::WriteRaw16(const std::array<uint8_t, kPeerIdFieldSize>& bytes) {
  Reserve(bytes.size());
  for (const uint8_t byte : bytes) buffer_[written_++] = byte;
}

void CCmdBytesStream::WritePart(CCmdBase& part) {
  const uint32_t length = part.Length();
  if (length > remaining()) {
    throw io_exception("sub_cmd string length [" + std::to_string(length) +
                       "] is greater than buffer size[" + std::to_string(remaining()) +
                       "]! it's illegal!");
  }
  uint32_t written = length;
  part.Encode(buffer_.data() + written_, written);
  written_ += written;
}

CCmdSubStatData::CCmdSubStatData(IntegerValues integers, StringValues strings)
    : integers_(std::move(integers)), strings_(std::move(strings)) {
  fkey_sum_len_ = kIntegerEntrySize * static_cast<uint32_t>(integers_.size());
  for (auto& [key, text] : strings_) {
    if (text.size() > kLongestStatString) text.resize(kLongestStatString);
    vkey_sum_len_ += kStringEntryHead + static_cast<uint32_t>(text.size());
  }
}

void CCmdSubStatData::Encode(uint8_t* buffer, uint32_t& length) {
  CCmdBytesStream stream({buffer, length});
  const auto step = [&](const char* failure, auto write) {
    try {
      write();
    } catch (const io_exception& error) {
      Log(kLogError, failure, error.what(), error.error_code());
      throw;
    }
  };
  step(" Encode SubStatData Head error, %s, error_code = %d", [&] {
    stream.WriteU32(vkey_sum_len_);
    stream.WriteU32(fkey_sum_len_);
  });
  step(" Encode SubStatData var_part error, %s, error_code = %d", [&] {
    for (const auto& [key, text] : strings_) {
      stream.WriteU16(key);
      stream.WriteString(text);
    }
  });
  step(" Encode SubStatData fix_part error, %s, error_code = %d", [&] {
    for (const auto& [key, value] : integers_) {
      stream.WriteU16(key);
      stream.WriteU32(value);
    }
  });
  length = static_cast<uint32_t>(stream.written());
}

void CCmdSubStatData::Dump(std::string& text) const {
  text += "_vkey_sum_len: " + std::to_string(vkey_sum_len_) + "\r\n";
  text += "_fkey_sum_len: " + std::to_string(fkey_sum_len_) + "\r\n";
  for (const auto& [key, value] : strings_) {
    text += "KEY: " + std::to_string(key) + "--- VALUE: " + value + "\r\n";
  }
  for (const auto& [key, value] : integers_) {
    text += "KEY: " + std::to_string(key) + "--- VALUE: " + std::to_string(value) + "\r\n";
  }
}

bool CCmdStatData::Add(std::unique_ptr<CCmdSubStatData> sub_packet) {
  if (sub_packets_.size() >= kMostSubPackets) return false;
  total_body_len_ += sub_packet->Length();
  sub_packets_.push_back(std::move(sub_packet));
  sub_pack_count_ = static_cast<uint16_t>(sub_packets_.size());
  return true;
}

void CCmdStatData::Encode(uint8_t* buffer, uint32_t& length) {
  CCmdBytesStream stream({buffer, length});
  sub_pack_count_ = static_cast<uint16_t>(sub_packets_.size());
  try {
    stream.WriteU16(kStatHeadLength);
    stream.WriteU8(kStatVersion);
    stream.WriteRaw16(peer_id_);
    stream.WriteU16(kBuildVersion);
    stream.WriteU32(total_body_len_);
    stream.WriteU16(sub_pack_count_);
  } catch (const io_exception& error) {
    Log(kLogError, "Encode the protocol head error, %s!", error.what());
    throw;
  }
  sub_packet_dump_.clear();
  for (size_t index = 0; !sub_packets_.empty(); ++index) {
    try {
      CCmdSubStatData& sub_packet = *sub_packets_.front();
      stream.WritePart(sub_packet);
      total_body_len_ -= sub_packet.Length();
      sub_packet_dump_ +=
          "Sub_packet_index: " + std::to_string(index) + "\r\n" + sub_packet.ToString() + "\r\n";
      sub_packets_.erase(sub_packets_.begin());
    } catch (const io_exception& error) {
      Log(kLogError, "Encode the sub pack error, %s!", error.what());
      throw;
    }
  }
  length = static_cast<uint32_t>(stream.written());
}

void CCmdStatData::Dump(std::string& text) const {
  text += "_head_len: " + std::to_string(kStatHeadLength) + "\r\n";
  text += "_version: " + std::to_string(kStatVersion) + "\r\n";
  text += "_peer_id: " + HexOf(peer_id_) + "\r\n";
  text += "_build_ver: " + std::to_string(kBuildVersion) + "\r\n";
  text += "_total_body_len: " + std::to_string(total_body_len_) + "\r\n";
  text += "_sub_pack_count: " + std::to_string(sub_pack_count_) + "\r\n";
  text += sub_packet_dump_;
}

}  // namespace ovix::hubrin
