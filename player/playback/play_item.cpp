#include "player/playback/play_item.h"

#include <charconv>
#include <cstdlib>

#include "common/base/text.h"

namespace ovix::player {
namespace {

constexpr size_t kLongestPart = 127;

}  // namespace

void ParsePlayItemProp(std::string_view text, PlayItemProp& prop) {
  size_t index = 0;
  for (size_t start = 0;; ++index) {
    const size_t end = text.find('-', start);
    const std::string_view part =
        text.substr(start, end == std::string_view::npos ? end : end - start);
    if (part.size() <= kLongestPart) {
      if (index == 0 && part.size() < sizeof PlayItem::content_id) {
        prop.content_id = part;
      } else if (index == 1 && !part.empty() &&
                 part.find_first_not_of("0123456789") == std::string_view::npos) {
        uint64_t size = 0;
        if (std::from_chars(part.data(), part.data() + part.size(), size).ec == std::errc())
          prop.file_size = size;
      } else if (index == 2) {
        prop.media_from = std::atoi(std::string(part).c_str());
      }
    }
    if (end == std::string_view::npos || index >= 2) break;
    start = end + 1;
  }
}

bool FitsPlayItemProp(std::string_view field) {
  return field.find('-') == std::string_view::npos;
}

bool MakePlayItem(std::string_view url, std::string_view display_name, std::string_view prop,
                  int32_t item_id, std::string_view singer, std::string_view song, PlayItem& item) {
  item = {};
  if (!base::CopyText(item.url, url)) return false;
  base::CopyText(item.display_name, display_name);
  base::CopyText(item.singer, singer);
  base::CopyText(item.song, song);
  PlayItemProp parsed;
  ParsePlayItemProp(prop, parsed);
  base::CopyText(item.content_id, parsed.content_id);
  item.file_size = static_cast<int64_t>(parsed.file_size);
  item.media_from = static_cast<MediaFrom>(parsed.media_from);
  item.item_id = item_id;
  return true;
}

}  // namespace ovix::player
