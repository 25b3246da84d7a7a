#pragma once

#include <windows.h>

#include <functional>
#include <vector>

// A figure means something only beside a baseline from the same run, so that is how all are shown.
namespace ovix::benchmark {

double Milliseconds(const std::function<void()>& work);

// The median of several runs' figures.
double Median(int runs, const std::function<double()>& measure);
double Median(std::vector<double> figures);

// Kernel and user time so far.
double CpuMilliseconds(HANDLE process);
double PeakMemoryMebibytes(HANDLE process);

struct Goal {
  enum class Kind { kRatioAtMost, kRatioAtLeast, kExcessAtMost };
  Kind kind;
  double limit;
};

constexpr Goal RatioAtMost(double limit) {
  return {Goal::Kind::kRatioAtMost, limit};
}

constexpr Goal RatioAtLeast(double limit) {
  return {Goal::Kind::kRatioAtLeast, limit};
}

// The figure may exceed its baseline by `limit`, in their unit.
constexpr Goal ExcessAtMost(double limit) {
  return {Goal::Kind::kExcessAtMost, limit};
}

// Prints one row: the figure, its baseline, their ratio, the goal and whether it is met. For an
// absolute goal, the baseline is the bound.
void Report(const char* what, double figure, double baseline, const char* unit, Goal goal);

}  // namespace ovix::benchmark
