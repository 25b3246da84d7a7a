#include "plugins/tallo/hub_packet.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "common/base/cipher.h"
#include "common/base/hash.h"
#include "common/com_utility/check.h"

namespace ovix::tallo {
namespace {

constexpr uint32_t kSequenceLimit = 0x40000000;
constexpr size_t kBlock = 16;

std::mutex sequence_lock;
uint32_t sequence = 0;

// The codec's internal checks, named by the expressions that its peers know them by.
#define HUB_CHECK(condition, expression)                                   \
  do {                                                                     \
    if (!(condition)) {                                                    \
      com_utility::ThrowCheckFailure(expression, __FILE_NAME__, __LINE__); \
    }                                                                      \
  } while (false)

base::Bytes KeyOf(base::ByteSpan clear_head) {
  HUB_CHECK(clear_head.size() >= 8, "(clear_head.size() >= 8)");
  return base::Hash(base::HashAlgorithm::kMd5, clear_head.first(8));
}

void Put32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> 8 * i);
}

}  // namespace

uint32_t NextSequence() {
  const std::lock_guard guard(sequence_lock);
  if (++sequence > kSequenceLimit) sequence = 0;
  return sequence;
}

void SetSequenceForTesting(uint32_t value) {
  const std::lock_guard guard(sequence_lock);
  sequence = value;
}

void WriteString(base::ByteWriter& writer, std::string_view text) {
  writer.Write<uint32_t>(static_cast<uint32_t>(text.size()));
  writer.WriteText(text);
}

uint32_t ReadU32(base::ByteReader& reader) {
  if (reader.remaining() < 4) throw io_exception("buffer is insufficient to read!");
  return reader.Read<uint32_t>();
}

std::string ReadString(base::ByteReader& reader) {
  const uint32_t length = ReadU32(reader);
  if (length > reader.remaining()) {
    throw io_exception("string length [" + std::to_string(length) +
                       "] is greater than buffer size[" + std::to_string(reader.remaining()) +
                       "]! it's illegal!");
  }
  return std::string(reader.ReadText(length));
}

base::Bytes Compress(base::ByteSpan body) {
  HUB_CHECK(!body.empty(), "(buff_ptr != 0 && buff_len > 0)");
  uLongf size = 2 * compressBound(static_cast<uLong>(body.size()));
  base::Bytes out(size);
  if (compress2(out.data(), &size, body.data(), static_cast<uLong>(body.size()),
                Z_DEFAULT_COMPRESSION) != Z_OK) {
    throw io_exception("no enough space to compress..");
  }
  out.resize(size);
  return out;
}

base::Bytes Uncompress(base::ByteSpan compressed) {
  HUB_CHECK(!compressed.empty(), "(buff_ptr != 0 && buff_len > 0)");
  for (const size_t factor : {2, 4, 8, 16}) {
    uLongf size = static_cast<uLongf>((compressed.size() + 12) * factor);
    base::Bytes out(size);
    const int result =
        uncompress(out.data(), &size, compressed.data(), static_cast<uLong>(compressed.size()));
    if (result == Z_OK) {
      out.resize(size);
      return out;
    }
    if (result != Z_BUF_ERROR) break;
  }
  throw io_exception(" uncompress error! ");
}

base::Bytes Encrypt(base::ByteSpan clear_head, base::ByteSpan plain) {
  const uint8_t pad = static_cast<uint8_t>(kBlock - plain.size() % kBlock);
  base::Bytes padded = base::ToBytes(plain);
  padded.insert(padded.end(), pad, pad);
  try {
    return base::AesEcb(base::CipherDirection::kEncrypt, KeyOf(clear_head), padded);
  } catch (const std::runtime_error& error) {
    throw io_exception(error.what());
  }
}

base::Bytes Decrypt(base::ByteSpan clear_head, base::ByteSpan encrypted) {
  if (encrypted.empty() || encrypted.size() % kBlock != 0) {
    throw io_exception("encrypted length is no whole number of blocks");
  }
  base::Bytes plain;
  try {
    plain = base::AesEcb(base::CipherDirection::kDecrypt, KeyOf(clear_head), encrypted);
  } catch (const std::runtime_error& error) {
    throw io_exception(error.what());
  }
  const auto pad = static_cast<int8_t>(plain.back());
  if (pad < 1 || pad > 16) throw io_exception("the padding is broken");
  plain.resize(plain.size() - pad);
  return plain;
}

size_t EncodePacket(const PacketHeader& header, base::ByteSpan body, std::span<uint8_t> buffer) {
  HUB_CHECK(buffer.size() >= kHeaderSize, "(0)");
  const bool compress = header.compress == kCompressed;
  const base::Bytes stored = compress ? Compress(body) : base::ToBytes(body);

  base::ByteWriter head;
  head.Write<uint32_t>(header.version);
  head.Write<uint32_t>(header.sequence);
  head.Write<uint32_t>(static_cast<uint32_t>(kHeaderSize - kClearSize + body.size()));
  head.Write<uint32_t>(header.client_version);
  head.Write<uint16_t>(header.compress);
  head.Write<uint16_t>(header.type);

  base::Bytes plain(head.bytes().begin() + kClearSize, head.bytes().end());
  plain.insert(plain.end(), stored.begin(), stored.end());
  const base::Bytes encrypted = Encrypt(head.bytes(), plain);
  const size_t total = kClearSize + encrypted.size();
  if (total > buffer.size()) throw io_exception("buffer is insufficient to write!");

  std::copy_n(head.bytes().begin(), kClearSize, buffer.begin());
  Put32(buffer.data() + 8, static_cast<uint32_t>(encrypted.size()));
  std::copy(encrypted.begin(), encrypted.end(), buffer.begin() + kClearSize);
  return total;
}

DecodedPacket DecodePacket(base::ByteSpan packet) {
  if (packet.size() < kClearSize) throw io_exception("buffer is insufficient to read!");
  DecodedPacket decoded;
  base::ByteReader clear(packet.first(kClearSize));
  decoded.header.version = ReadU32(clear);
  decoded.header.sequence = ReadU32(clear);
  decoded.header.length = ReadU32(clear);
  const base::Bytes plain = Decrypt(packet.first(8), packet.subspan(kClearSize));

  base::ByteReader reader(plain);
  if (reader.remaining() < kHeaderSize - kClearSize) {
    throw io_exception("buffer is insufficient to read!");
  }
  decoded.header.client_version = reader.Read<uint32_t>();
  decoded.header.compress = reader.Read<uint16_t>();
  decoded.header.type = reader.Read<uint16_t>();
  const base::ByteSpan rest = reader.ReadBytes(reader.remaining());
  decoded.body = decoded.header.compress == kCompressed ? Uncompress(rest) : base::ToBytes(rest);
  return decoded;
}

}  // namespace ovix::tallo
