#include "common/media/asf_reader.h"

#include <algorithm>
#include <array>

namespace ovix::media {
namespace {

using Guid = std::array<uint8_t, 16>;

// As the file stores them: the first three fields little-endian.
constexpr Guid kHeaderObject = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr Guid kContentDescription = {0x33, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                      0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr Guid kExtendedContentDescription = {0x40, 0xA4, 0xD0, 0xD2, 0x07, 0xE3, 0xD2, 0x11,
                                              0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E, 0xA8, 0x50};

// An object's identifier and size take 24 bytes, which its size includes.
constexpr uint64_t kObjectHeaderSize = 24;
constexpr uint16_t kUnicodeValue = 0;

bool Is(base::ByteSpan bytes, const Guid& guid) {
  return bytes.size() == guid.size() && std::equal(bytes.begin(), bytes.end(), guid.begin());
}

void ReadContentDescription(base::ByteReader reader, MediaTags& tags) {
  const auto title_size = reader.Read<uint16_t>();
  const auto author_size = reader.Read<uint16_t>();
  reader.Skip(6);  // copyright, description, rating
  const base::ByteSpan title = reader.ReadBytes(title_size);
  const base::ByteSpan author = reader.ReadBytes(author_size);
  if (!reader.ok()) return;
  tags.title = TagValue(Utf16Text(title, false));
  tags.performer = TagValue(Utf16Text(author, false));
}

void ReadExtendedContentDescription(base::ByteReader reader, MediaTags& tags) {
  const auto count = reader.Read<uint16_t>();
  for (uint16_t i = 0; i < count && reader.ok(); ++i) {
    const std::wstring name = Utf16Text(reader.ReadBytes(reader.Read<uint16_t>()), false);
    const auto type = reader.Read<uint16_t>();
    const base::ByteSpan value = reader.ReadBytes(reader.Read<uint16_t>());
    if (!reader.ok() || type != kUnicodeValue) continue;
    if (name == L"Title" && !tags.title) tags.title = TagValue(Utf16Text(value, false));
    if (name == L"Author" && !tags.performer) tags.performer = TagValue(Utf16Text(value, false));
  }
}

}  // namespace

std::optional<uint64_t> AsfHeaderSize(base::ByteSpan head) {
  base::ByteReader reader(head);
  if (!Is(reader.ReadBytes(16), kHeaderObject)) return std::nullopt;
  const auto size = reader.Read<uint64_t>();
  if (!reader.ok() || size < kAsfHeaderPrefixSize) return std::nullopt;
  return size;
}

std::optional<MediaTags> ReadAsfTags(base::ByteSpan header) {
  const std::optional<uint64_t> size = AsfHeaderSize(header);
  if (!size || *size > header.size()) return std::nullopt;
  base::ByteReader reader(header.first(static_cast<size_t>(*size)));
  reader.Skip(24);
  const auto objects = reader.Read<uint32_t>();
  reader.Skip(2);
  MediaTags described;
  MediaTags extended;
  for (uint32_t i = 0; i < objects; ++i) {
    const base::ByteSpan id = reader.ReadBytes(16);
    const auto object_size = reader.Read<uint64_t>();
    if (!reader.ok() || object_size < kObjectHeaderSize) return std::nullopt;
    const base::ByteSpan body = reader.ReadBytes(object_size - kObjectHeaderSize);
    if (!reader.ok()) return std::nullopt;
    if (Is(id, kContentDescription)) ReadContentDescription(base::ByteReader(body), described);
    if (Is(id, kExtendedContentDescription)) {
      ReadExtendedContentDescription(base::ByteReader(body), extended);
    }
  }
  if (!described.title) described.title = extended.title;
  if (!described.performer) described.performer = extended.performer;
  return described;
}

}  // namespace ovix::media
