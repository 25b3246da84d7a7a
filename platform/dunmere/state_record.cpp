#include "platform/dunmere/state_record.h"

namespace ovix::dunmere {
namespace {

constexpr uint32_t kMagic = 0x31515857;  // "WXQ1"
constexpr size_t kLongestText = 0xFFFF;

void WriteText(base::ByteWriter& writer, const std::string& text) {
  const size_t size = std::min(text.size(), kLongestText);
  writer.Write<uint16_t>(static_cast<uint16_t>(size));
  writer.WriteText(std::string_view(text).substr(0, size));
}

std::string ReadText(base::ByteReader& reader) {
  const auto size = reader.Read<uint16_t>();
  return std::string(reader.ReadText(size));
}

}  // namespace

base::Bytes EncodeStateRecord(const StateRecord& record) {
  base::ByteWriter writer;
  writer.Write<uint32_t>(kMagic);
  writer.Write<uint64_t>(record.size);
  writer.Write<uint64_t>(record.written);
  WriteText(writer, record.url);
  WriteText(writer, record.entity_tag);
  WriteText(writer, record.last_modified);
  return writer.Take();
}

std::optional<StateRecord> DecodeStateRecord(base::ByteSpan bytes) {
  base::ByteReader reader(bytes);
  if (reader.Read<uint32_t>() != kMagic) return std::nullopt;
  StateRecord record;
  record.size = reader.Read<uint64_t>();
  record.written = reader.Read<uint64_t>();
  record.url = ReadText(reader);
  record.entity_tag = ReadText(reader);
  record.last_modified = ReadText(reader);
  if (!reader.ok() || (record.size != StateRecord::kUnknownSize && record.written > record.size))
    return std::nullopt;
  return record;
}

}  // namespace ovix::dunmere
