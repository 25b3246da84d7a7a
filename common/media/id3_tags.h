#pragma once

#include <cstdint>
#include <optional>

#include "common/media/media_tags.h"

// ID3 tags of MPEG audio files: version 2 at the start, version 1 in the last 128 bytes.
namespace ovix::media {

inline constexpr size_t kId3HeaderSize = 10;
inline constexpr size_t kId3v1Size = 128;

// The whole length of the version 2 tag that `head` starts with, header and footer included;
// nothing when it starts with none or with a damaged header.
std::optional<uint64_t> Id3v2TagSize(base::ByteSpan head);

// The title and lead performer of a whole version 2 tag (2.2, 2.3 or 2.4). Frames that are
// compressed or encrypted are passed over; a tag cut short gives what came before the cut.
MediaTags ReadId3v2(base::ByteSpan tag, const NarrowDecoder& narrow);

// The same from the last 128 bytes of a file; empty without a version 1 tag.
MediaTags ReadId3v1(base::ByteSpan tail, const NarrowDecoder& narrow);

// Whether an MPEG audio frame header starts at the beginning of `bytes`.
bool IsMpegFrameHeader(base::ByteSpan bytes);

}  // namespace ovix::media
