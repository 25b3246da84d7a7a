#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/media/media_tags.h"

// The tags of an MPEG audio or ASF file on the disk. Only the parts that carry them are read, and
// no part larger than the file or than a sane header.
namespace ovix::media {

enum class MediaFormat { kMpegAudio, kWindowsMedia };

struct MediaFileInfo {
  MediaFormat format = MediaFormat::kMpegAudio;
  uint64_t size = 0;
  MediaTags tags;
};

// Nothing for a file that is neither, is damaged or cannot be read. Narrow ID3 text is taken to be
// in the system's code page.
std::optional<MediaFileInfo> ReadMediaFile(const std::wstring& path);

}  // namespace ovix::media
