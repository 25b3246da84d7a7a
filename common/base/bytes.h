#pragma once

#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Reading and writing records field by field. No Windows header is included, so that decoders built
// on this also compile natively under sanitizers.
namespace ovix::base {

using Bytes = std::vector<uint8_t>;
using ByteSpan = std::span<const uint8_t>;

inline ByteSpan AsBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

inline std::string_view AsText(ByteSpan bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

inline Bytes ToBytes(ByteSpan bytes) {
  return {bytes.begin(), bytes.end()};
}

// A read past the end gives zero or nothing and fails the reader for good, so a decoder can read a
// whole record and ask `ok` once. Integers are little-endian unless the method says otherwise.
class ByteReader {
 public:
  explicit ByteReader(ByteSpan bytes) : bytes_(bytes) {}

  bool ok() const { return ok_; }
  size_t position() const { return position_; }
  size_t remaining() const { return bytes_.size() - position_; }

  template <std::integral T>
  T Read() {
    uint64_t value = 0;
    const ByteSpan bytes = ReadBytes(sizeof(T));
    for (size_t i = bytes.size(); i-- > 0;) value = value << 8 | bytes[i];
    return static_cast<T>(value);
  }

  template <std::integral T>
  T ReadBigEndian() {
    uint64_t value = 0;
    for (const uint8_t byte : ReadBytes(sizeof(T))) value = value << 8 | byte;
    return static_cast<T>(value);
  }

  // Counts are 64-bit so that no length from outside is truncated before it is checked.
  ByteSpan ReadBytes(uint64_t count);
  std::string_view ReadText(uint64_t count) { return AsText(ReadBytes(count)); }
  std::wstring ReadUtf16(uint32_t units);
  void Skip(uint64_t count) { ReadBytes(count); }

  // For a decoder's own checks.
  void Fail();

 private:
  ByteSpan bytes_;
  size_t position_ = 0;
  bool ok_ = true;
};

class ByteWriter {
 public:
  // The width is always named: `Write<uint32_t>(text.size())`.
  template <std::integral T>
  void Write(std::type_identity_t<T> value) {
    for (size_t i = 0; i < sizeof(T); ++i) bytes_.push_back(static_cast<uint8_t>(value >> 8 * i));
  }

  template <std::integral T>
  void WriteBigEndian(std::type_identity_t<T> value) {
    for (size_t i = sizeof(T); i-- > 0;) bytes_.push_back(static_cast<uint8_t>(value >> 8 * i));
  }

  void WriteBytes(ByteSpan bytes);
  void WriteText(std::string_view text) { WriteBytes(AsBytes(text)); }
  void WriteUtf16(std::wstring_view text);
  void WriteZeros(size_t count) { bytes_.resize(bytes_.size() + count); }

  size_t size() const { return bytes_.size(); }
  const Bytes& bytes() const { return bytes_; }
  Bytes Take() { return std::move(bytes_); }

 private:
  Bytes bytes_;
};

}  // namespace ovix::base
