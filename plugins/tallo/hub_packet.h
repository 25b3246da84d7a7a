#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/base/bytes.h"

// The statistics hub's packets. All integers are little-endian:
//
//   0   u32  protocol version                     in clear; the MD5 of these 8 bytes
//   4   u32  sequence                             is the AES-128 key of the rest
//   8   u32  bytes after offset 12
//   12  u32  client version (major << 16 | minor)   encrypted from here on in ECB mode,
//   16  u16  256 when the body is zlib-compressed    padded with 16 - (length mod 16)
//   18  u16  type                                    bytes of that value
//   20       body
//
// A string in a body is its u32 byte count and its bytes.
namespace ovix::tallo {

// Every failure of the codec, but for its internal checks, which throw std::logic_error.
class io_exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr size_t kHeaderSize = 20;
inline constexpr size_t kClearSize = 12;
inline constexpr uint16_t kCompressed = 256;
inline constexpr uint16_t kReportStatisticType = 3035;
inline constexpr uint16_t kReportStatisticResponseType = 3036;

struct PacketHeader {
  uint32_t version = 0;
  uint32_t sequence = 0;
  uint32_t length = 0;
  uint32_t client_version = 0;
  uint16_t compress = 0;
  uint16_t type = 0;
};

// 1, 2, ..., 1073741824, 0, 1, ... for the whole process.
uint32_t NextSequence();
// For tests of the wrap.
void SetSequenceForTesting(uint32_t value);

// Writes the packet into `buffer` and answers its length. The header's length field is computed
// here. Throws when the buffer is too small for any step.
size_t EncodePacket(const PacketHeader& header, base::ByteSpan body, std::span<uint8_t> buffer);

struct DecodedPacket {
  PacketHeader header;
  // Uncompressed when the flag says so.
  base::Bytes body;
};

DecodedPacket DecodePacket(base::ByteSpan packet);

// The cursors' strings, with the codec's failures.
void WriteString(base::ByteWriter& writer, std::string_view text);
std::string ReadString(base::ByteReader& reader);
uint32_t ReadU32(base::ByteReader& reader);

// Exposed for the edge-case tests.
base::Bytes Encrypt(base::ByteSpan clear_head, base::ByteSpan plain);
base::Bytes Decrypt(base::ByteSpan clear_head, base::ByteSpan encrypted);
base::Bytes Compress(base::ByteSpan body);
base::Bytes Uncompress(base::ByteSpan compressed);

}  // namespace ovix::tallo
