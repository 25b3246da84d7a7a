#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ovix::marlet {

// Where an item comes from; it decides how its URL is found.
enum MediaFrom : int {
  kFromLocal = 0,
  kFromVideo = 1,
  kFromMusic = 2,
  kFromMtv = 3,
  kFromKiv = 4,
  kFromTv = 5,
  kFromRadio = 6,
  kFromMusicSpeed = 7,
  kFromStream = 8,
};

// An item's parameter string: content id, size and media-from kind joined by '-'.
struct PlayItemProp {
  std::wstring content_id;
  int64_t size = 0;
  int kind = kFromLocal;

  bool operator==(const PlayItemProp&) const = default;
};

PlayItemProp ParsePlayItemProp(std::wstring_view text);
// "%s-%I64d-%d".
std::wstring FormatPlayItemProp(const PlayItemProp& prop);

// A catalogue item whose play URL is asked for when its url is empty.
constexpr bool AsksForPlayUrl(int kind) {
  return kind == kFromVideo || kind == kFromMusic || kind == kFromMtv || kind == kFromMusicSpeed;
}

// The kinds that the player fetches ahead of time.
constexpr bool TakesPreDownload(int kind) {
  return kind == kFromVideo || kind == kFromMtv;
}

// Download-control items live only as long as the run.
constexpr bool IsSaved(int kind) {
  return kind != kFromKiv;
}

}  // namespace ovix::marlet
