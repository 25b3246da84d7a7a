#pragma once

#include <cstdint>
#include <vector>

#include "plugins/skiffen/transfer_clock.h"

namespace ovix::skiffen {

// The bytes of the last `count` intervals, each counted in its own bucket. Bucket i covers the
// ticks from i * interval on and lives in slot i modulo count.
class rate_meter {
 public:
  rate_meter(uint32_t count, uint32_t interval_ms, const transfer_clock& clock);

  void add(uint32_t bytes);
  // Over the buckets since the meter was made, at most the last `count`.
  uint32_t bytes_per_second();

 private:
  // Clears the buckets between the newest one and the bucket of now.
  uint64_t advance();

  const transfer_clock& clock_;
  const uint32_t interval_;
  std::vector<uint32_t> buckets_;
  uint64_t oldest_;
  uint64_t end_;
};

}  // namespace ovix::skiffen
