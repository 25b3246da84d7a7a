#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/base/bytes.h"

// The service's fixed-layout records: little-endian numbers and UTF-16 texts at fixed offsets, each
// text terminated inside its field.
namespace ovix::haulder {

class FixedRecord {
 public:
  explicit FixedRecord(size_t size) : bytes_(size) {}

  template <class T>
  void Put(size_t offset, T value) {
    for (size_t i = 0; i < sizeof(T); ++i)
      bytes_.at(offset + i) = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
  }
  void PutBytes(size_t offset, base::ByteSpan bytes) {
    if (offset + bytes.size() > bytes_.size()) throw std::out_of_range("record field");
    std::memcpy(bytes_.data() + offset, bytes.data(), bytes.size());
  }
  // Cut to `units` less one, for the terminator.
  void PutText(size_t offset, size_t units, std::wstring_view text) {
    text = text.substr(0, units - 1);
    for (size_t i = 0; i < text.size(); ++i) Put<uint16_t>(offset + 2 * i, text[i]);
  }

  base::ByteSpan bytes() const { return bytes_; }
  uint8_t* data() { return bytes_.data(); }

 private:
  base::Bytes bytes_;
};

// The text of a field of `units` UTF-16 units; nothing when the record is too short for it or
// the field holds no terminator.
inline std::optional<std::wstring> FieldAt(base::ByteSpan record, size_t offset, size_t units) {
  if (offset + 2 * units > record.size()) return std::nullopt;
  base::ByteReader reader(record.subspan(offset, 2 * units));
  std::wstring text = reader.ReadUtf16(static_cast<uint32_t>(units));
  const size_t end = text.find(L'\0');
  if (end == std::wstring::npos) return std::nullopt;
  text.resize(end);
  return text;
}

// Zero past the end of the record.
template <class T>
T NumberAt(base::ByteSpan record, size_t offset) {
  if (offset + sizeof(T) > record.size()) return T{};
  base::ByteReader reader(record.subspan(offset, sizeof(T)));
  return reader.Read<T>();
}

}  // namespace ovix::haulder
