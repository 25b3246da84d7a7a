#pragma once

#include <cstdint>

#include "player/playback/play_item.h"

namespace ovix::player {

inline constexpr int kDownloadWhole = 10000;

// The buffered value of the seek bar for an item of that kind: from the download control's
// progress (0 to 10000) for a video or a music video, the player's own buffered position for a
// local file or music, else 0. Computed in 64 bits, so a long item cannot overflow.
constexpr int BufferedValue(MediaFrom kind, int progress, int seek_maximum, int buffered_position) {
  switch (kind) {
    case MediaFrom::kVideo:
    case MediaFrom::kMtv:
      return static_cast<int>(int64_t{progress} * seek_maximum / kDownloadWhole);
    case MediaFrom::kLocal:
    case MediaFrom::kMusic:
      return buffered_position;
    default:
      return 0;
  }
}

}  // namespace ovix::player
