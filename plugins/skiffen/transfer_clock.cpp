#include "plugins/skiffen/transfer_clock.h"

#include <windows.h>

namespace ovix::skiffen {
namespace {

class system_clock final : public transfer_clock {
 public:
  uint64_t ticks() const override { return GetTickCount64(); }
  // Not the calendar's `time`: every written piece asks, and under Wine each call of that looks up
  // the time zone's file. Whole seconds of the tick count make the same five-second period, and a
  // change of the clock does not move it.
  int64_t seconds() const override { return static_cast<int64_t>(GetTickCount64() / 1000); }
};

}  // namespace

const transfer_clock& system_transfer_clock() {
  static const system_clock clock;
  return clock;
}

}  // namespace ovix::skiffen
