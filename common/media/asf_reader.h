#pragma once

#include <cstdint>
#include <optional>

#include "common/media/media_tags.h"

// The header object of an ASF file (Windows Media audio and video), and the "Title" and "Author"
// attributes that it carries.
namespace ovix::media {

// The header object's prefix: its identifier, size, object count and two reserved bytes.
inline constexpr size_t kAsfHeaderPrefixSize = 30;

// The whole header object's size, from its first 30 bytes; nothing when they are not an ASF header.
std::optional<uint64_t> AsfHeaderSize(base::ByteSpan head);

// Title and author of a whole header object, from its content description, else from the
// extended content description. Nothing when the header is damaged.
std::optional<MediaTags> ReadAsfTags(base::ByteSpan header);

}  // namespace ovix::media
