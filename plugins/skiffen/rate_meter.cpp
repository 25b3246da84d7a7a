/*
 * Counts bytes into a ring of time buckets and averages them, where adding and reading both first
 * move the ring up to the clock.
 */
#include "plugins/skiffen/rate_meter.h"

namespace ovix::skiffen {

rate_meter::rate_meter(uint32_t count, uint32_t interval_ms, const transfer_clock& clock)
    : clock_(clock), interval_(interval_ms), buckets_(count) {
  oldest_ = clock_.ticks() / interval_;
  end_ = oldest_ + 1;
}

uint64_t rate_meter::advance() {
  const uint64_t now = clock_.ticks() / interval_;
  const uint64_t count = buckets_.size();
  // After a long gap one round of the ring is enough: with 50 buckets, a jump of 80 intervals
  // stops after clearing 50.
  for (uint64_t i = end_, cleared = 0; i <= now && cleared < count; ++i, ++cleared)
    buckets_[i % count] = 0;
  if (now + 1 > end_) end_ = now + 1;
  if (end_ > count && oldest_ < end_ - count) oldest_ = end_ - count;
  return now;
}

void rate_meter::add(uint32_t bytes) {
  const uint64_t now = advance();
  buckets_[now % buckets_.size()] += bytes;
}

uint32_t rate_meter::bytes_per_second() {
  advance();
  uint64_t sum = 0;
  for (uint64_t i = oldest_; i < end_; ++i) sum += buckets_[i % buckets_.size()];
  const uint64_t span_ms = (end_ - oldest_) * interval_;
  return static_cast<uint32_t>(sum * 1000 / span_ms);
}

}  // namespace ovix::skiffen
