#pragma once

#include <string_view>

#include "common/base/bytes.h"

// Which maker's codecs a file needs, from its first bytes, and what a missing one is reported as.
// No Windows header is included, so that this also compiles natively.
namespace ovix::tembrox {

// What could not be decoded, as OnMissCodec reports it: the codec road fetches a codec by this.
enum class CodecKind : long {
  kNone = 0,
  kSound = 1,
  kPicture = 2,
  kReal = 3,
  kQuickTime = 4,
  kFlashVideo = 5,
  kFlash = 6,
};

enum class MediaFamily {
  // Bytes in no container that we know.
  kUnknown,
  // A container whose codecs the system's filters decode.
  kSystem,
  kReal,
  kQuickTime,
  kFlashVideo,
  kFlash,
};

// How many of a file's first bytes `SniffFamily` looks at.
inline constexpr size_t kSniffLength = 192;

// By content, so that a file whose extension lies is still known; `extension` (with its dot)
// decides only where there are no bytes to look at, as for an address.
MediaFamily SniffFamily(base::ByteSpan head, std::wstring_view extension);

// Whether this system's filters can play a file of `family` at all. Wine's GStreamer parser builds
// a RealMedia graph that never starts (its demuxer refuses the first seek), and stopping such a
// graph waits for good, so a RealMedia file is not given to it.
bool SystemPlays(MediaFamily family);

// The codec to fetch when a file of `family` cannot be decoded, where `stream` is the kind of the
// stream that no decoder took (kNone when no stream could be told). kNone for a file in no known
// container: that is an invalid file, not a missing codec.
CodecKind MissingCodecOf(MediaFamily family, CodecKind stream);

}  // namespace ovix::tembrox
