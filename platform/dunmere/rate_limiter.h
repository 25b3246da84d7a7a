#pragma once

#include <atomic>
#include <chrono>
#include <mutex>

#include "common/base/worker.h"

namespace ovix::dunmere {

// The engine's one download speed limit, shared by every task's worker.
class RateLimiter {
 public:
  // 0 lifts the limit.
  void SetBytesPerSecond(uint64_t rate) { rate_ = rate; }

  // Waits until `count` more bytes fit the limit. False when a stop was requested during the wait;
  // without a wait it asks nothing, so that an unlimited transfer pays nothing for each piece.
  bool Take(size_t count, const base::StopToken& stop);

 private:
  using Clock = std::chrono::steady_clock;

  std::atomic<uint64_t> rate_ = 0;
  std::mutex mutex_;
  Clock::time_point ready_{};
};

}  // namespace ovix::dunmere
