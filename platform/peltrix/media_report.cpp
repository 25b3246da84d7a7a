/*
 * Turns the format, size and tags of an audio file into report lines that end in CR LF, with an
 * empty line last. A tag that the file lacks gets no line.
 */
#include "platform/peltrix/media_report.h"

#include <algorithm>

#include "common/base/format.h"
#include "common/base/text.h"
#include "common/media/media_file.h"

namespace ovix::peltrix {
namespace {

// A value stays on its line.
std::wstring LineValue(std::wstring value) {
  // CR and LF are below the space and become one space each, so "a\r\nb" turns into "a  b" and
  // cannot begin a report line of its own.
  std::replace_if(
      value.begin(), value.end(), [](wchar_t c) { return c < L' '; }, L' ');
  value.resize(base::CutText(value, kMaxValueLength).size());
  return value;
}

}  // namespace

std::optional<std::wstring> DescribeMediaFile(const std::wstring& path) {
  const std::optional<media::MediaFileInfo> file = media::ReadMediaFile(path);
  if (!file) return std::nullopt;
  const bool asf = file->format == media::MediaFormat::kWindowsMedia;
  const media::MediaTags& tags = file->tags;
  std::wstring report = base::Format(L"General\r\nFormat: %ls\r\nFile size: %I64u\r\n",
                                     asf ? L"Windows Media" : L"MPEG Audio", file->size);
  if (tags.title) report += L"Title: " + LineValue(*tags.title) + L"\r\n";
  if (tags.performer) report += L"Performer: " + LineValue(*tags.performer) + L"\r\n";
  return report + L"\r\n";
}

}  // namespace ovix::peltrix
