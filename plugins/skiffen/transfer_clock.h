#pragma once

#include <cstdint>

// The two clocks of a receive task: milliseconds for the rate, seconds for the status period.
// Tests pass their own.
namespace ovix::skiffen {

class transfer_clock {
 public:
  virtual ~transfer_clock() = default;
  // Milliseconds since some start, 64 bits wide so that they never wrap.
  virtual uint64_t ticks() const = 0;
  // Whole seconds since some start.
  virtual int64_t seconds() const = 0;
};

const transfer_clock& system_transfer_clock();

}  // namespace ovix::skiffen
