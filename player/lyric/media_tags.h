#pragma once

#include <optional>
#include <string>

namespace ovix::player {

// The singer and song that a file's own tags name; either may be empty.
struct SongTags {
  std::wstring singer;
  std::wstring song;
};

// Author and Title through the Windows Media metadata editor, or, where the system has none that
// works, through our own readers of ASF headers and ID3 tags. Values of 256 characters or more are
// not taken. Nothing when neither tag is found.
std::optional<SongTags> ReadMediaTags(const std::wstring& path);

}  // namespace ovix::player
