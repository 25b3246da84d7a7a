#pragma once

#include <cstdint>
#include <optional>

// What the sampler decides without touching the process. No Windows header is included.
namespace ovix::metrel {

// The differences since the previous sample, as they go into the report.
struct SampleRecord {
  uint32_t download_bytes = 0;
  uint32_t upload_bytes = 0;
  uint32_t cpu_kernel_time = 0;
  uint32_t cpu_user_time = 0;
  uint32_t cpu_unit_time = 0;
  uint32_t memory_size = 0;
  uint32_t virtual_size = 0;
  uint64_t read_count = 0;
  uint64_t write_count = 0;
  uint64_t other_count = 0;
  uint64_t read_bytes = 0;
  uint64_t write_bytes = 0;
  uint64_t other_bytes = 0;
};

// Seconds as milliseconds for a timer, saturating instead of wrapping.
uint32_t SecondsToMilliseconds(int64_t seconds);

struct SamplingPlan {
  uint32_t interval_ms = 0;
  int64_t limit = 0;
};

// The first plan, from the settings: an interval of 0 or less seconds counts as 1.
SamplingPlan InitialPlan(int64_t stat_timer, int64_t stat_time_max);

struct HubSchedule {
  SamplingPlan plan;
  // 0 starts sampling at once.
  int64_t delay_seconds = 0;
};

// The hub's answer: nothing when it silences the sampler for the run (a strategy that is negative
// or a day or more). A unit of 0 or less counts as 1 and a negative time as 0.
std::optional<HubSchedule> ScheduleFromAnswer(int64_t stat_strategy, int64_t stat_unit,
                                              int64_t stat_time);

// CPU time in milliseconds from a count of 100-nanosecond units, days included.
inline uint64_t CpuMilliseconds(uint64_t hundred_nanoseconds) {
  return hundred_nanoseconds / 10'000;
}

}  // namespace ovix::metrel
