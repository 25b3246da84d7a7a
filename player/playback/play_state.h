#pragma once

namespace ovix::player {

// The values go to Marlet as they stand; 3 and 6 are not used.
enum class PlayState { kNone = 0, kReady = 1, kOpening = 2, kPlaying = 4, kPaused = 5 };

}  // namespace ovix::player
