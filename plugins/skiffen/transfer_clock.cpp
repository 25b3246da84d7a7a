#include "plugins/skiffen/transfer_clock.h"

#include <windows.h>

#include <ctime>

namespace ovix::skiffen {
namespace {

class system_clock final : public transfer_clock {
 public:
  uint64_t ticks() const override { return GetTickCount64(); }
  int64_t seconds() const override { return static_cast<int64_t>(std::time(nullptr)); }
};

}  // namespace

const transfer_clock& system_transfer_clock() {
  static const system_clock clock;
  return clock;
}

}  // namespace ovix::skiffen
