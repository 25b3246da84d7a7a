#include "platform/dunmere/rate_limiter.h"

namespace ovix::dunmere {

bool RateLimiter::Take(size_t count, const base::StopToken& stop) {
  const uint64_t rate = rate_;
  if (rate == 0) return true;
  Clock::duration wait;
  {
    const std::lock_guard lock(mutex_);
    const Clock::time_point now = Clock::now();
    // Credit for an idle spell is at most a second's worth.
    if (ready_ < now - std::chrono::seconds(1)) ready_ = now - std::chrono::seconds(1);
    ready_ += std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(static_cast<double>(count) / static_cast<double>(rate)));
    wait = ready_ - now;
  }
  if (wait <= Clock::duration::zero()) return true;
  return stop.Sleep(std::chrono::ceil<std::chrono::milliseconds>(wait));
}

}  // namespace ovix::dunmere
