#include "common/media/id3_tags.h"

#include <algorithm>

namespace ovix::media {
namespace {

enum TextEncoding : uint8_t { kLatin1 = 0, kUtf16 = 1, kUtf16BigEndian = 2, kUtf8 = 3 };

// A 28-bit number written 7 bits to a byte; nothing when a byte has its top bit set.
std::optional<uint32_t> SyncSafe(base::ByteSpan bytes) {
  uint32_t value = 0;
  for (const uint8_t byte : bytes) {
    if (byte & 0x80) return std::nullopt;
    value = value << 7 | byte;
  }
  return value;
}

// Undoes the unsynchronisation scheme: every 0xFF 0x00 loses its 0x00.
base::Bytes Resynchronised(base::ByteSpan bytes) {
  base::Bytes result;
  result.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    result.push_back(bytes[i]);
    if (bytes[i] == 0xFF && i + 1 < bytes.size() && bytes[i + 1] == 0) ++i;
  }
  return result;
}

std::wstring TextFrame(base::ByteSpan body, const NarrowDecoder& narrow) {
  if (body.empty()) return {};
  const base::ByteSpan text = body.subspan(1);
  switch (body[0]) {
    case kLatin1: {
      const auto end = std::find(text.begin(), text.end(), uint8_t{0});
      return narrow(base::AsText(text.first(static_cast<size_t>(end - text.begin()))));
    }
    case kUtf16:
      if (text.size() >= 2 && text[0] == 0xFE && text[1] == 0xFF)
        return Utf16Text(text.subspan(2), true);
      if (text.size() >= 2 && text[0] == 0xFF && text[1] == 0xFE)
        return Utf16Text(text.subspan(2), false);
      return Utf16Text(text, false);
    case kUtf16BigEndian:
      return Utf16Text(text, true);
    case kUtf8:
      return Utf8Text(text);
    default:
      return {};
  }
}

struct FrameLayout {
  size_t id_size;
  size_t header_size;
  std::string_view title_id;
  std::string_view performer_id;
};

constexpr FrameLayout kLayouts[] = {
    {3, 6, "TT2", "TP1"},     // 2.2
    {4, 10, "TIT2", "TPE1"},  // 2.3
    {4, 10, "TIT2", "TPE1"},  // 2.4
};

}  // namespace

std::optional<uint64_t> Id3v2TagSize(base::ByteSpan head) {
  base::ByteReader reader(head);
  if (reader.ReadText(3) != "ID3") return std::nullopt;
  const auto major = reader.Read<uint8_t>();
  reader.Skip(1);
  const auto flags = reader.Read<uint8_t>();
  const std::optional<uint32_t> size = SyncSafe(reader.ReadBytes(4));
  if (!reader.ok() || !size || major < 2 || major > 4) return std::nullopt;
  const bool footer = major == 4 && (flags & 0x10);
  return uint64_t{*size} + kId3HeaderSize + (footer ? kId3HeaderSize : 0);
}

MediaTags ReadId3v2(base::ByteSpan tag, const NarrowDecoder& narrow) {
  MediaTags tags;
  const std::optional<uint64_t> whole = Id3v2TagSize(tag);
  if (!whole) return tags;
  const uint8_t major = tag[3];
  const uint8_t flags = tag[5];
  const FrameLayout& layout = kLayouts[major - 2];
  const uint64_t body_size =
      std::min<uint64_t>(*whole - kId3HeaderSize, tag.size() - kId3HeaderSize);
  base::ByteSpan body = tag.subspan(kId3HeaderSize, static_cast<size_t>(body_size));
  // Version 2.4 unsynchronises frame by frame instead.
  base::Bytes resynchronised;
  if ((flags & 0x80) && major < 4) {
    resynchronised = Resynchronised(body);
    body = resynchronised;
  }
  base::ByteReader reader(body);
  if (flags & 0x40 && major >= 3) {
    const base::ByteSpan size_bytes = reader.ReadBytes(4);
    if (!reader.ok()) return tags;
    if (major == 3) {
      reader.Skip(base::ByteReader(size_bytes).ReadBigEndian<uint32_t>());
    } else {
      const std::optional<uint32_t> size = SyncSafe(size_bytes);
      if (!size || *size < 4) return tags;
      reader.Skip(*size - 4);
    }
  }
  while (reader.ok() && reader.remaining() >= layout.header_size) {
    const std::string_view id = reader.ReadText(layout.id_size);
    if (id[0] == '\0') break;  // padding
    uint64_t size = 0;
    uint16_t frame_flags = 0;
    if (major == 2) {
      const base::ByteSpan bytes = reader.ReadBytes(3);
      size = uint32_t{bytes[0]} << 16 | uint32_t{bytes[1]} << 8 | bytes[2];
    } else if (major == 3) {
      size = reader.ReadBigEndian<uint32_t>();
      frame_flags = reader.ReadBigEndian<uint16_t>();
    } else {
      const std::optional<uint32_t> safe = SyncSafe(reader.ReadBytes(4));
      if (!safe) break;
      size = *safe;
      frame_flags = reader.ReadBigEndian<uint16_t>();
    }
    base::ByteSpan frame = reader.ReadBytes(size);
    if (!reader.ok()) break;
    const bool wanted_title = id == layout.title_id && !tags.title;
    const bool wanted_performer = id == layout.performer_id && !tags.performer;
    if (!wanted_title && !wanted_performer) continue;
    const bool packed = major == 3 ? (frame_flags & 0x00C0) != 0 : (frame_flags & 0x000C) != 0;
    if (packed) continue;
    base::Bytes frame_copy;
    if (major == 4) {
      if (frame_flags & 0x0001) frame = frame.size() >= 4 ? frame.subspan(4) : base::ByteSpan();
      if (frame_flags & 0x0002) {
        frame_copy = Resynchronised(frame);
        frame = frame_copy;
      }
    }
    std::optional<std::wstring> value = TagValue(TextFrame(frame, narrow));
    (wanted_title ? tags.title : tags.performer) = std::move(value);
  }
  return tags;
}

MediaTags ReadId3v1(base::ByteSpan tail, const NarrowDecoder& narrow) {
  MediaTags tags;
  if (tail.size() < kId3v1Size) return tags;
  const base::ByteSpan tag = tail.last(kId3v1Size);
  if (base::AsText(tag.first(3)) != "TAG") return tags;
  const auto field = [&](size_t offset) {
    const base::ByteSpan bytes = tag.subspan(offset, 30);
    const auto end = std::find(bytes.begin(), bytes.end(), uint8_t{0});
    return TagValue(narrow(base::AsText(bytes.first(static_cast<size_t>(end - bytes.begin())))));
  };
  tags.title = field(3);
  tags.performer = field(33);
  return tags;
}

bool IsMpegFrameHeader(base::ByteSpan bytes) {
  if (bytes.size() < 4) return false;
  const bool sync = bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0;
  const int version = bytes[1] >> 3 & 3;
  const int layer = bytes[1] >> 1 & 3;
  const int bitrate = bytes[2] >> 4;
  const int rate = bytes[2] >> 2 & 3;
  return sync && version != 1 && layer != 0 && bitrate != 15 && rate != 3;
}

}  // namespace ovix::media
