#include "plugins/metrel/sampling_rules.h"

#include <algorithm>
#include <limits>

namespace ovix::metrel {
namespace {

constexpr int64_t kSilentFrom = 86400;

}  // namespace

uint32_t SecondsToMilliseconds(int64_t seconds) {
  constexpr int64_t kMost = std::numeric_limits<uint32_t>::max() / 1000;
  return static_cast<uint32_t>(std::clamp<int64_t>(seconds, 0, kMost) * 1000);
}

SamplingPlan InitialPlan(int64_t stat_timer, int64_t stat_time_max) {
  SamplingPlan plan;
  plan.interval_ms = SecondsToMilliseconds(std::max<int64_t>(stat_timer, 1));
  plan.limit = static_cast<int64_t>(SecondsToMilliseconds(std::max<int64_t>(stat_time_max, 0))) /
               plan.interval_ms;
  return plan;
}

std::optional<HubSchedule> ScheduleFromAnswer(int64_t stat_strategy, int64_t stat_unit,
                                              int64_t stat_time) {
  if (stat_strategy < 0 || stat_strategy >= kSilentFrom) return std::nullopt;
  const int64_t unit = std::max<int64_t>(stat_unit, 1);
  HubSchedule schedule;
  schedule.plan.interval_ms = SecondsToMilliseconds(unit);
  schedule.plan.limit = std::max<int64_t>(stat_time, 0) / unit;
  schedule.delay_seconds = stat_strategy;
  return schedule;
}

}  // namespace ovix::metrel
