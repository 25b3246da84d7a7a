#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// A figure means something only beside a baseline from the same run, so that is how all are shown,
// with the spread of its runs, which says whether the machine let the figure settle its goal.
namespace ovix::benchmark {

double Milliseconds(const std::function<void()>& work);

// The processor time that the calling thread spends on `work`, to the microsecond: the kernel's own
// count, read through the drive that maps the host's root. For work done on the calling thread
// alone it leaves out the time that other programs take the processor away, which a busy machine
// adds to the elapsed time at random. Where there is no such drive, Windows' count of the thread's
// ticks serves.
double ThreadCpuMilliseconds(const std::function<void()>& work);

// The figures of several runs of one measurement, in the order they were measured.
using Runs = std::vector<double>;

Runs Repeat(int runs, const std::function<double()>& measure);

// Runs of a figure and of its baseline, taking turns try by try so that a change in the machine's
// load meets both alike. One measurement of each comes first and is not counted: it fills the
// caches.
struct TurnRuns {
  Runs figures;
  Runs baselines;
};
// What a run keeps of its tries. A stall of the machine only ever adds to an elapsed time, so the
// least try is the truest. A processor time also grows while other programs crowd the caches and
// the cores' shared parts, which a loaded machine does all the time, by turns more and less (by
// half from one try to the next, measured): the least of a few tries is then a matter of luck,
// while the mean of the middle half of many short ones settles, as the median does but with fewer
// tries. Where a figure moves with the machine by more than its baseline does, so that the two
// sides correlate only loosely, their tries' ratios, pair by pair, settle sooner than the ratio of
// each side's own: the run's figure is then its baseline times the mean of the middle half of
// those ratios.
enum class Keep { kLeast, kMiddleMean, kMiddleMeanOfPairs };
// The mean of the middle half of the values.
double MiddleMean(Runs values);
TurnRuns TakeTurns(int runs, int tries, const std::function<double()>& figure,
                   const std::function<double()>& baseline, Keep keep = Keep::kLeast);
double Median(Runs figures);
// The rate of each run that moved `amount` in the time given, per second.
Runs Rates(double amount, const Runs& milliseconds);

// Kernel and user time so far, in Windows' whole ticks.
double CpuMilliseconds(HANDLE process);
double PeakMemoryMebibytes(HANDLE process);

// The CPU time that the newest process of a program file spends from the stopwatch's start, to the
// microsecond. Under Wine, Windows' process times count 10 ms ticks, too coarse for a process that
// takes a few percent of a core; the kernel's own counters of each of its threads are read instead,
// through the drive that maps the host's root. A thread that ends meanwhile takes its share along,
// which is no loss for a steady load such as playback. Where there is no such drive, the Windows
// times of `process` serve.
class CpuStopwatch {
 public:
  CpuStopwatch(HANDLE process, const std::wstring& program_file);
  double ElapsedMilliseconds() const;
  // Whether the kernel's counters are read.
  bool precise() const { return host_id_ != 0; }

 private:
  std::map<uint64_t, uint64_t> ThreadNanoseconds() const;

  HANDLE process_;
  uint64_t host_id_ = 0;
  std::map<uint64_t, uint64_t> start_threads_;
  double start_milliseconds_ = 0;
};

struct Goal {
  enum class Kind { kRatioAtMost, kRatioAtLeast, kExcessAtMost, kAtMost };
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

// The figure itself stays at or below `limit`, in its unit; it has no baseline.
constexpr Goal AtMost(double limit) {
  return {Goal::Kind::kAtMost, limit};
}

// What the goal judges in one run: the ratio, the excess or the figure itself.
double Compared(Goal goal, double figure, double baseline);
// The widest spread of the compared values that still tells the goal apart from an even result:
// a quarter of the distance between a ratio goal and 1, or a quarter of an excess or a bound.
double Resolution(Goal goal);
// The range of the compared values over the runs; the baseline's runs pair with the figure's in
// order, and a single baseline serves them all.
double Spread(Goal goal, const Runs& figures, const Runs& baselines);

// Prints one row: the median figure, the median baseline (the bound, for an absolute goal), the
// median compared value, the spread against the resolution, and whether the goal is met.
void Report(const char* what, const Runs& figures, const Runs& baselines, const char* unit,
            Goal goal);

}  // namespace ovix::benchmark
