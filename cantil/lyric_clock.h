#pragma once

#include <cstdint>

namespace ovix::cantil {

// The lyric's own play clock, which the player starts, pauses, stops and sets. Ticks are
// milliseconds of any monotonic source, passed in so that a test can drive the clock. It advances
// only while it runs; a time set while paused or stopped is where the next start begins.
class LyricClock {
 public:
  enum class State { kStopped, kRunning, kPaused };

  State state() const { return state_; }
  bool running() const { return state_ == State::kRunning; }

  uint32_t Position(uint32_t now) const { return running() ? now - start_ : held_; }

  // A stopped clock starts at 0 or at the time set; a paused one resumes.
  void Run(uint32_t now) {
    if (!running()) start_ = now - held_;
    state_ = State::kRunning;
  }

  void Pause(uint32_t now) {
    held_ = Position(now);
    state_ = State::kPaused;
  }

  void Stop() {
    held_ = 0;
    state_ = State::kStopped;
  }

  void Set(uint32_t now, uint32_t position) {
    if (running()) {
      start_ = now - position;
    } else {
      held_ = position;
    }
  }

 private:
  State state_ = State::kStopped;
  uint32_t start_ = 0;
  uint32_t held_ = 0;
};

}  // namespace ovix::cantil
