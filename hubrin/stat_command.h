#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The statistics hub's report: a 27-byte head (`StatCmdHead`) and sub-packets, little-endian and
// unpadded. One TCP connection carries one report, and the hub answers nothing.
//
//   head:       u16 head length 27, u8 version 1, 16 bytes peer id, u16 build 0,
//               u32 total body length, u16 sub-packet count
//   sub-packet: u32 string part length, u32 integer part length,
//               strings  { u16 key, u16 length, bytes }   ascending keys
//               integers { u16 key, u32 value }           ascending keys
namespace ovix::hubrin {

using IntegerValues = std::map<uint16_t, uint32_t>;
using StringValues = std::map<uint16_t, std::string>;

inline constexpr size_t kStatHeadLength = 27;
inline constexpr size_t kPeerIdFieldSize = 16;
inline constexpr size_t kLongestStatString = 0xFFFF;
inline constexpr size_t kMostSubPackets = 0xFFFF;

class CCmdBase;

// Writes into a caller's buffer and throws `io_exception` rather than pass its end.
class CCmdBytesStream {
 public:
  explicit CCmdBytesStream(std::span<uint8_t> buffer) : buffer_(buffer) {}

  void WriteU8(uint8_t value) { WriteInteger(value, 1); }
  void WriteU16(uint16_t value) { WriteInteger(value, 2); }
  void WriteU32(uint32_t value) { WriteInteger(value, 4); }
  // A u16 length, then the bytes.
  void WriteString(std::string_view text);
  void WriteRaw16(const std::array<uint8_t, kPeerIdFieldSize>& bytes);
  void WritePart(CCmdBase& part);

  size_t written() const { return written_; }
  size_t remaining() const { return buffer_.size() - written_; }

 private:
  void WriteInteger(uint64_t value, size_t width);
  void Reserve(size_t count) const;

  std::span<uint8_t> buffer_;
  size_t written_ = 0;
};

class CCmdBase {
 public:
  virtual ~CCmdBase() = default;
  virtual uint32_t Length() const = 0;
  // `length` carries the buffer's size in and the bytes written out.
  virtual void Encode(uint8_t* buffer, uint32_t& length) = 0;
  std::string ToString() const {
    std::string text;
    Dump(text);
    return text;
  }
  virtual void Dump(std::string& text) const = 0;
};

// One sub-packet. Each map holds a key once; a string is at most `kLongestStatString` bytes.
class CCmdSubStatData : public CCmdBase {
 public:
  CCmdSubStatData(IntegerValues integers, StringValues strings);

  uint32_t Length() const override { return 8 + vkey_sum_len_ + fkey_sum_len_; }
  void Encode(uint8_t* buffer, uint32_t& length) override;
  void Dump(std::string& text) const override;

 private:
  uint32_t vkey_sum_len_ = 0;
  uint32_t fkey_sum_len_ = 0;
  IntegerValues integers_;
  StringValues strings_;
};

// The whole report. Encoding hands its sub-packets out and leaves it empty.
class CCmdStatData : public CCmdBase {
 public:
  explicit CCmdStatData(const std::array<uint8_t, kPeerIdFieldSize>& peer_id) : peer_id_(peer_id) {}

  // False, with nothing added, once the report holds as many sub-packets as its count can say.
  bool Add(std::unique_ptr<CCmdSubStatData> sub_packet);
  bool empty() const { return sub_packets_.empty(); }
  size_t sub_packet_count() const { return sub_packets_.size(); }

  uint32_t Length() const override { return kStatHeadLength + total_body_len_; }
  void Encode(uint8_t* buffer, uint32_t& length) override;
  // The head, then the sub-packets gathered by the last `Encode`.
  void Dump(std::string& text) const override;

 private:
  std::array<uint8_t, kPeerIdFieldSize> peer_id_;
  uint32_t total_body_len_ = 0;
  uint16_t sub_pack_count_ = 0;
  std::vector<std::unique_ptr<CCmdSubStatData>> sub_packets_;
  std::string sub_packet_dump_;
};

}  // namespace ovix::hubrin
