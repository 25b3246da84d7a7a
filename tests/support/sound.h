#pragma once

#include <chrono>

// What a sandbox with a sound device has recorded of the sound played so far.
namespace ovix::test {

// The loudness and pitch of the loud stretch of the recording.
struct Sound {
  double rms = 0;
  double crossings_per_second = 0;
};

Sound RecordedSound();
// The same of only the last `span` of the recording, for what plays now.
Sound RecentSound(std::chrono::milliseconds span);

}  // namespace ovix::test
