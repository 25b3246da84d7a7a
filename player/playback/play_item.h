#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The record that carries one item through the player, and the item parameter string that the
// playlist keeps beside each row: content id, file size and media-from kind, joined by '-'.
namespace ovix::player {

enum class MediaFrom : int32_t {
  kLocal = 0,
  kVideo = 1,
  kMusic = 2,
  kMtv = 3,
  kKiv = 4,
  kTv = 5,
  kRadio = 6,
  kMusicSpeed = 7,
  kStream = 8,
};

// Texts in the ANSI code page, each cut to its field at a character boundary.
struct PlayItem {
  char url[1024] = {};
  char display_name[256] = {};
  char content_id[64] = {};
  int64_t file_size = 0;
  MediaFrom media_from = MediaFrom::kLocal;
  int32_t item_id = 0;
  char singer[256] = {};
  char song[256] = {};
};

struct PlayItemProp {
  std::string content_id;
  uint64_t file_size = 0;
  int32_t media_from = 0;
};

// Parts of 128 characters or more are skipped but counted; a part that doesn't parse leaves its
// output as it was.
void ParsePlayItemProp(std::string_view text, PlayItemProp& prop);

// Whether a url, cid or file-size text from outside can stand in an item string: a '-' in it
// would shift the fields that follow.
bool FitsPlayItemProp(std::string_view field);

// Fills an item from the playlist's record. False when the url doesn't fit, which fails the open;
// the other texts are cut.
bool MakePlayItem(std::string_view url, std::string_view display_name, std::string_view prop,
                  int32_t item_id, std::string_view singer, std::string_view song, PlayItem& item);

}  // namespace ovix::player
