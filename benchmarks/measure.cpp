#include "benchmarks/measure.h"

#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "common/base/format.h"

namespace ovix::benchmark {

double Milliseconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

double Median(int runs, const std::function<double()>& measure) {
  std::vector<double> figures(runs);
  std::ranges::generate(figures, measure);
  return Median(std::move(figures));
}

double Median(std::vector<double> figures) {
  std::ranges::sort(figures);
  return figures[figures.size() / 2];
}

double CpuMilliseconds(HANDLE process) {
  FILETIME created{}, exited{}, kernel{}, user{};
  GetProcessTimes(process, &created, &exited, &kernel, &user);
  const auto ticks = [](FILETIME time) {
    return uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime;
  };
  return static_cast<double>(ticks(kernel) + ticks(user)) / 10'000;
}

double PeakMemoryMebibytes(HANDLE process) {
  PROCESS_MEMORY_COUNTERS counters{};
  GetProcessMemoryInfo(process, &counters, sizeof counters);
  return static_cast<double>(counters.PeakWorkingSetSize) / (1 << 20);
}

void Report(const char* what, double figure, double baseline, const char* unit, Goal goal) {
  const double ratio = figure / baseline;
  bool met = false;
  std::string wording;
  switch (goal.kind) {
    case Goal::Kind::kRatioAtMost:
      met = ratio <= goal.limit;
      wording = base::Format("ratio <= %g", goal.limit);
      break;
    case Goal::Kind::kRatioAtLeast:
      met = ratio >= goal.limit;
      wording = base::Format("ratio >= %g", goal.limit);
      break;
    case Goal::Kind::kExcessAtMost:
      met = figure <= baseline + goal.limit;
      wording = base::Format("baseline + %g %s", goal.limit, unit);
      break;
  }
  std::printf("%-52s %9.2f %-5s baseline %9.2f  ratio %5.2f  goal %-18s %s\n", what, figure, unit,
              baseline, ratio, wording.c_str(), met ? "met" : "MISSED");
  std::fflush(stdout);
}

}  // namespace ovix::benchmark
