#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/base/bytes.h"

// Title and performer of a media file, read from its own bytes. No Windows header is included.
namespace ovix::media {

struct MediaTags {
  std::optional<std::wstring> title;
  std::optional<std::wstring> performer;

  bool empty() const { return !title && !performer; }
  bool operator==(const MediaTags&) const = default;
};

// Turns text of a tag that names no character set, which in practice is in the code page of the
// machine that wrote it.
using NarrowDecoder = std::function<std::wstring(std::string_view)>;

// Text that ends at its first terminator, and without the padding that fixed fields carry.
std::wstring Utf16Text(base::ByteSpan bytes, bool big_endian);
std::wstring Utf8Text(base::ByteSpan bytes);

// Blanks at the end go; an empty value is no value.
std::optional<std::wstring> TagValue(std::wstring text);

}  // namespace ovix::media
