/*
 * Reads through a cursor over borrowed bytes and appends to an owned buffer. A read that is too
 * long uses up the rest, so no later read can return data.
 */
#include "common/base/bytes.h"

namespace ovix::base {

ByteSpan ByteReader::ReadBytes(uint64_t count) {
  if (count > remaining()) {
    Fail();
    return {};
  }
  const ByteSpan bytes = bytes_.subspan(position_, static_cast<size_t>(count));
  position_ += bytes.size();
  return bytes;
}

std::wstring ByteReader::ReadUtf16(uint32_t units) {
  // Widened before doubling: 0x80000000 * 2 would wrap to 0 in 32 bits.
  ByteReader source(ReadBytes(uint64_t{units} * 2));
  std::wstring text(source.remaining() / 2, L'\0');
  for (wchar_t& unit : text) unit = source.Read<uint16_t>();
  return text;
}

void ByteReader::Fail() {
  ok_ = false;
  position_ = bytes_.size();
}

void ByteWriter::WriteBytes(ByteSpan bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
}

void ByteWriter::WriteUtf16(std::wstring_view text) {
  for (const wchar_t unit : text) Write<uint16_t>(unit);
}

}  // namespace ovix::base
