#include "platform/peltrix/media_report.h"

#include <algorithm>

#include "common/base/file.h"
#include "common/base/format.h"
#include "common/base/text.h"
#include "common/media/asf_reader.h"
#include "common/media/id3_tags.h"

namespace ovix::peltrix {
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

// A value stays on its line.
std::wstring LineValue(std::wstring value) {
  std::replace_if(
      value.begin(), value.end(), [](wchar_t c) { return c < L' '; }, L' ');
  value.resize(base::CutText(value, kMaxValueLength).size());
  return value;
}

std::optional<media::MediaTags> ProbeMpeg(base::File& file, uint64_t size) {
  const std::optional<base::Bytes> head = ReadPart(file, 0, std::min<uint64_t>(size, 10));
  if (!head) return std::nullopt;
  uint64_t audio_start = 0;
  media::MediaTags tags;
  if (const std::optional<uint64_t> tag_size = media::Id3v2TagSize(*head)) {
    if (*tag_size > size || *tag_size > kMaxHeaderSize) return std::nullopt;
    const std::optional<base::Bytes> tag = ReadPart(file, 0, *tag_size);
    if (!tag) return std::nullopt;
    tags = media::ReadId3v2(*tag, AnsiText);
    audio_start = *tag_size;
  }
  // Audio must follow, or this is no MPEG file at all.
  const std::optional<base::Bytes> audio =
      ReadPart(file, audio_start, std::min<uint64_t>(size - audio_start, kFrameSearchLength));
  if (!audio) return std::nullopt;
  bool found = false;
  for (size_t i = 0; i + 4 <= audio->size() && !found; ++i) {
    found = media::IsMpegFrameHeader(base::ByteSpan(*audio).subspan(i));
  }
  if (!found) return std::nullopt;
  if (size >= media::kId3v1Size + audio_start) {
    if (const auto tail = ReadPart(file, size - media::kId3v1Size, media::kId3v1Size)) {
      const media::MediaTags old = media::ReadId3v1(*tail, AnsiText);
      if (!tags.title) tags.title = old.title;
      if (!tags.performer) tags.performer = old.performer;
    }
  }
  return tags;
}

std::optional<media::MediaTags> ProbeAsf(base::File& file, uint64_t size) {
  const std::optional<base::Bytes> head =
      ReadPart(file, 0, std::min<uint64_t>(size, media::kAsfHeaderPrefixSize));
  if (!head) return std::nullopt;
  const std::optional<uint64_t> header_size = media::AsfHeaderSize(*head);
  if (!header_size || *header_size > size || *header_size > kMaxHeaderSize) return std::nullopt;
  const std::optional<base::Bytes> header = ReadPart(file, 0, *header_size);
  if (!header) return std::nullopt;
  return media::ReadAsfTags(*header);
}

}  // namespace

std::optional<std::wstring> DescribeMediaFile(const std::wstring& path) {
  base::File file = base::File::OpenForReading(path, FILE_SHARE_READ | FILE_SHARE_WRITE);
  const std::optional<uint64_t> size = file ? file.Size() : std::nullopt;
  if (!size || *size < media::kAsfHeaderPrefixSize) return std::nullopt;
  const std::optional<base::Bytes> head = ReadPart(file, 0, media::kAsfHeaderPrefixSize);
  if (!head) return std::nullopt;
  const bool asf = media::AsfHeaderSize(*head).has_value();
  const std::optional<media::MediaTags> tags = asf ? ProbeAsf(file, *size) : ProbeMpeg(file, *size);
  if (!tags) return std::nullopt;

  std::wstring report = base::Format(L"General\r\nFormat: %ls\r\nFile size: %I64u\r\n",
                                     asf ? L"Windows Media" : L"MPEG Audio", *size);
  if (tags->title) report += L"Title: " + LineValue(*tags->title) + L"\r\n";
  if (tags->performer) report += L"Performer: " + LineValue(*tags->performer) + L"\r\n";
  return report + L"\r\n";
}

}  // namespace ovix::peltrix
