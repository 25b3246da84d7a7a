#include "common/media/media_file.h"

#include <algorithm>

#include "common/base/file.h"
#include "common/base/text.h"
#include "common/media/asf_reader.h"
#include "common/media/id3_tags.h"

namespace ovix::media {
namespace {

// Headers larger than this are taken as damage rather than read.
constexpr uint64_t kMaxHeaderSize = 16 << 20;
// How far past a version 2 tag the first audio frame may start.
constexpr size_t kFrameSearchLength = 4096;

std::wstring AnsiText(std::string_view text) {
  return base::ToWide(text, CP_ACP);
}

std::optional<base::Bytes> ReadPart(base::File& file, uint64_t offset, uint64_t size) {
  base::Bytes bytes(static_cast<size_t>(size));
  if (!file.ReadAt(offset, bytes)) return std::nullopt;
  return bytes;
}

std::optional<MediaTags> ReadMpegTags(base::File& file, uint64_t size) {
  const std::optional<base::Bytes> head = ReadPart(file, 0, std::min<uint64_t>(size, 10));
  if (!head) return std::nullopt;
  uint64_t audio_start = 0;
  MediaTags tags;
  if (const std::optional<uint64_t> tag_size = Id3v2TagSize(*head)) {
    if (*tag_size > size || *tag_size > kMaxHeaderSize) return std::nullopt;
    const std::optional<base::Bytes> tag = ReadPart(file, 0, *tag_size);
    if (!tag) return std::nullopt;
    tags = ReadId3v2(*tag, AnsiText);
    audio_start = *tag_size;
  }
  // Audio must follow, or this is no MPEG file at all.
  const std::optional<base::Bytes> audio =
      ReadPart(file, audio_start, std::min<uint64_t>(size - audio_start, kFrameSearchLength));
  if (!audio) return std::nullopt;
  bool found = false;
  for (size_t i = 0; i + 4 <= audio->size() && !found; ++i) {
    found = IsMpegFrameHeader(base::ByteSpan(*audio).subspan(i));
  }
  if (!found) return std::nullopt;
  if (size >= kId3v1Size + audio_start) {
    if (const auto tail = ReadPart(file, size - kId3v1Size, kId3v1Size)) {
      const MediaTags old = ReadId3v1(*tail, AnsiText);
      if (!tags.title) tags.title = old.title;
      if (!tags.performer) tags.performer = old.performer;
    }
  }
  return tags;
}

std::optional<MediaTags> ReadWindowsMediaTags(base::File& file, uint64_t size) {
  const std::optional<base::Bytes> head =
      ReadPart(file, 0, std::min<uint64_t>(size, kAsfHeaderPrefixSize));
  if (!head) return std::nullopt;
  const std::optional<uint64_t> header_size = AsfHeaderSize(*head);
  if (!header_size || *header_size > size || *header_size > kMaxHeaderSize) return std::nullopt;
  const std::optional<base::Bytes> header = ReadPart(file, 0, *header_size);
  if (!header) return std::nullopt;
  return ReadAsfTags(*header);
}

}  // namespace

std::optional<MediaFileInfo> ReadMediaFile(const std::wstring& path) {
  base::File file = base::File::OpenForReading(path, FILE_SHARE_READ | FILE_SHARE_WRITE);
  const std::optional<uint64_t> size = file ? file.Size() : std::nullopt;
  if (!size || *size < kAsfHeaderPrefixSize) return std::nullopt;
  const std::optional<base::Bytes> head = ReadPart(file, 0, kAsfHeaderPrefixSize);
  if (!head) return std::nullopt;
  MediaFileInfo info{.size = *size};
  if (AsfHeaderSize(*head)) info.format = MediaFormat::kWindowsMedia;
  const std::optional<MediaTags> tags = info.format == MediaFormat::kWindowsMedia
                                            ? ReadWindowsMediaTags(file, *size)
                                            : ReadMpegTags(file, *size);
  if (!tags) return std::nullopt;
  info.tags = *tags;
  return info;
}

}  // namespace ovix::media
