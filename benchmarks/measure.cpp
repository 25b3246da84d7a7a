/*
 * Times work by the clock or by processor time, reduces many tries to one figure a run, and prints
 * the runs against a goal. Processor time comes from the host's per-thread counters, read through
 * Wine's view of its process list, and falls back to Windows' own times where those can't be
 * found. `TakeTurns` yields a figure and a baseline for each run; `Report` compares them run by
 * run, judges the median and sets the spread beside what the goal needs. `CpuStopwatch` measures
 * another process, from counts taken at its construction.
 */
#include "benchmarks/measure.h"

#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cwctype>
#include <numeric>
#include <span>
#include <string_view>
#include <vector>

#include "common/base/file.h"
#include "common/base/format.h"
#include "common/base/module.h"
#include "common/base/text.h"

namespace ovix::benchmark {
namespace {

// The host's process list, as Wine shows the host's root.
constexpr wchar_t kHostProcesses[] = L"Z:\\proc\\";

// A file of the host's process list, read to its end: its size says nothing there.
std::string ReadHostFile(const std::wstring& path) {
  base::File file = base::File::OpenForReading(path, FILE_SHARE_READ | FILE_SHARE_WRITE);
  std::string text;
  // A file that can't be opened reads as empty, which the callers take as no match or no counter.
  // Such files come and go with their processes.
  if (!file) return text;
  uint8_t buffer[4096];
  while (const std::optional<size_t> read = file.ReadSome(buffer)) {
    if (*read == 0) break;
    text.append(reinterpret_cast<const char*>(buffer), *read);
  }
  return text;
}

// Only a name made wholly of digits is an id; this passes over entries such as "self", and an
// empty name.
std::optional<uint64_t> Number(std::wstring_view text) {
  if (text.empty() || !std::ranges::all_of(text, [](wchar_t c) { return std::iswdigit(c); }))
    return std::nullopt;
  return std::stoull(std::wstring(text));
}

// Either slash ends the folder part, since a command line may hold a Windows path or a host path.
// Case is ignored.
bool SameFileName(std::string_view path, const std::wstring& file_name) {
  const size_t slash = path.find_last_of("\\/");
  const std::wstring name = base::ToWide(path.substr(slash == path.npos ? 0 : slash + 1));
  return CompareStringOrdinal(name.c_str(), -1, file_name.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// The host's id of the newest process of that program file in this prefix, or 0.
uint64_t NewestHostProcess(const std::wstring& program_file) {
  wchar_t prefix[MAX_PATH] = L"";
  // Without the variable there is no telling this prefix's processes from another's, so the
  // callers get 0 and use Windows' times.
  if (!GetEnvironmentVariableW(L"WINEPREFIX", prefix, MAX_PATH)) return 0;
  const std::string ours = "WINEPREFIX=" + base::ToUtf8(prefix);
  uint64_t newest = 0;
  for (const base::FolderEntry& entry : base::ListFolder(kHostProcesses)) {
    const std::optional<uint64_t> id = Number(entry.name);
    // The highest id counts as the newest. Lower ones are dropped here, before their files are
    // read.
    if (!entry.is_folder || !id || *id <= newest) continue;
    const std::wstring folder = kHostProcesses + entry.name + L"\\";
    const std::string command = ReadHostFile(folder + L"cmdline");
    // The arguments are parted by zeros, so `c_str()` leaves just the first, the program's path.
    if (!SameFileName(command.c_str(), program_file)) continue;
    // Each variable ends in a zero, the last one too.
    const std::string environment = '\0' + ReadHostFile(folder + L"environ");
    // The zeros on both sides make the whole variable match: WINEPREFIX=/p is found neither in
    // WINEPREFIX=/p2 nor in OLD_WINEPREFIX=/p.
    if (environment.find('\0' + ours + '\0') != std::string::npos) newest = *id;
  }
  return newest;
}

// Without a backslash, `npos` + 1 wraps to 0 and the whole path is returned.
std::wstring FileNameOf(const std::wstring& path) {
  return path.substr(path.find_last_of(L'\\') + 1);
}

// The calling thread's folder in the host's process list, or empty. Wine's server opens files on
// behalf of its programs, so the host's "self" links name the server; the thread is found instead
// by a name of its own, which Wine hands on to the host.
std::wstring FindOwnThreadFolder() {
  using SetDescription = HRESULT(WINAPI*)(HANDLE, const wchar_t*);
  // Looked up at run time, so that the program still starts where kernel32 lacks the function.
  const auto set_description = reinterpret_cast<SetDescription>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
  const uint64_t process = NewestHostProcess(FileNameOf(base::ModulePath(nullptr)));
  if (!set_description || process == 0) return {};
  // The host keeps 15 characters of a name.
  const std::wstring name = base::Format(L"ovix%lu", GetCurrentThreadId());
  // Even a ten-digit id makes a name of 14 characters, so it arrives uncut and can be compared for
  // equality below.
  if (FAILED(set_description(GetCurrentThread(), name.c_str()))) return {};
  const std::wstring tasks = kHostProcesses + std::to_wstring(process) + L"\\task\\";
  for (const base::FolderEntry& entry : base::ListFolder(tasks)) {
    const std::wstring folder = tasks + entry.name + L"\\";
    if (Number(entry.name) && ReadHostFile(folder + L"comm") == base::ToUtf8(name) + "\n")
      return folder;
  }
  return {};
}

// The calling thread's time on a processor so far, in nanoseconds, or nothing without the host's
// counters.
std::optional<uint64_t> OwnThreadNanoseconds() {
  // Searched for once in each thread, as the search walks the process list and renames the thread.
  // An empty result is kept too, so a thread stays with one kind of clock.
  thread_local const std::wstring folder = FindOwnThreadFolder();
  if (folder.empty()) return std::nullopt;
  // Its first field is the time on a processor, in nanoseconds.
  const std::string schedule = ReadHostFile(folder + L"schedstat");
  if (schedule.empty()) return std::nullopt;
  return std::strtoull(schedule.c_str(), nullptr, 10);
}

// Windows' kernel and user times together, in milliseconds.
double TimesMilliseconds(FILETIME kernel, FILETIME user) {
  const auto ticks = [](FILETIME time) {
    return uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime;
  };
  // A tick is 100 ns: 25,000 kernel ticks and 5,000 user ticks make 3 ms.
  return static_cast<double>(ticks(kernel) + ticks(user)) / 10'000;
}

double OwnThreadTicksMilliseconds() {
  FILETIME created{}, exited{}, kernel{}, user{};
  GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
  return TimesMilliseconds(kernel, user);
}

}  // namespace

// Counts the calling thread alone; what `work` hands to other threads is left out. The search for
// the thread's folder ends before the first reading, so it isn't counted.
double ThreadCpuMilliseconds(const std::function<void()>& work) {
  if (const std::optional<uint64_t> start = OwnThreadNanoseconds()) {
    work();
    // Should the second reading fail, the start stands in for it and the result is 0, not a
    // wrapped difference.
    return static_cast<double>(OwnThreadNanoseconds().value_or(*start) - *start) / 1e6;
  }
  const double start = OwnThreadTicksMilliseconds();
  work();
  return OwnThreadTicksMilliseconds() - start;
}

// Elapsed time, waits included, by a clock that never steps back.
double Milliseconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

Runs Repeat(int runs, const std::function<double()>& measure) {
  Runs figures(runs);
  std::ranges::generate(figures, measure);
  return figures;
}

TurnRuns TakeTurns(int runs, int tries, const std::function<double()>& figure,
                   const std::function<double()>& baseline, Keep keep) {
  TurnRuns turns;
  // One uncounted call of each, so that first-use costs such as cold caches stay out of the first
  // run.
  baseline();
  figure();
  const auto kept = [keep](const Runs& measured) {
    return keep == Keep::kLeast ? std::ranges::min(measured) : MiddleMean(measured);
  };
  for (int run = 0; run < runs; ++run) {
    Runs baselines, figures, ratios;
    // Baseline and figure alternate, so a slow drift of the machine weighs on both alike.
    for (int i = 0; i < tries; ++i) {
      baselines.push_back(baseline());
      figures.push_back(figure());
      ratios.push_back(figures.back() / baselines.back());
    }
    turns.baselines.push_back(kept(baselines));
    // For pairs, the figure is rebuilt from the ratios of neighbouring tries: a baseline of 100
    // and a middle ratio of 1.2 give 120, and dividing the two later returns 1.2.
    turns.figures.push_back(keep == Keep::kMiddleMeanOfPairs
                                ? turns.baselines.back() * MiddleMean(ratios)
                                : kept(figures));
  }
  return turns;
}

// Takes a copy, since it sorts. An even count gives the mean of the two middle values; there must
// be at least one.
double Median(Runs figures) {
  std::ranges::sort(figures);
  const size_t middle = figures.size() / 2;
  return figures.size() % 2 ? figures[middle] : (figures[middle - 1] + figures[middle]) / 2;
}

// Drops a quarter, rounded down, at each end: of 9 values the middle 5 are averaged, of 480 the
// middle 240. With fewer than 4 nothing is dropped.
double MiddleMean(Runs values) {
  std::ranges::sort(values);
  const size_t quarter = values.size() / 4;
  const auto middle = std::span(values).subspan(quarter, values.size() - 2 * quarter);
  return std::accumulate(middle.begin(), middle.end(), 0.0) / static_cast<double>(middle.size());
}

// An amount per second: 32 MiB in 400 ms is 80 MiB/s.
Runs Rates(double amount, const Runs& milliseconds) {
  Runs rates;
  for (const double time : milliseconds) rates.push_back(amount * 1000 / time);
  return rates;
}

double CpuMilliseconds(HANDLE process) {
  FILETIME created{}, exited{}, kernel{}, user{};
  GetProcessTimes(process, &created, &exited, &kernel, &user);
  return TimesMilliseconds(kernel, user);
}

double PeakMemoryMebibytes(HANDLE process) {
  PROCESS_MEMORY_COUNTERS counters{};
  GetProcessMemoryInfo(process, &counters, sizeof counters);
  return static_cast<double>(counters.PeakWorkingSetSize) / (1 << 20);
}

CpuStopwatch::CpuStopwatch(HANDLE process, const std::wstring& program_file)
    : process_(process), host_id_(NewestHostProcess(program_file)) {
  if (precise()) start_threads_ = ThreadNanoseconds();
  start_milliseconds_ = CpuMilliseconds(process_);
}

std::map<uint64_t, uint64_t> CpuStopwatch::ThreadNanoseconds() const {
  std::map<uint64_t, uint64_t> threads;
  const std::wstring tasks = kHostProcesses + std::to_wstring(host_id_) + L"\\task\\";
  for (const base::FolderEntry& entry : base::ListFolder(tasks)) {
    const std::optional<uint64_t> id = Number(entry.name);
    if (!id) continue;
    // Its first field is the time on a processor, in nanoseconds.
    const std::string schedule = ReadHostFile(tasks + entry.name + L"\\schedstat");
    if (!schedule.empty()) threads[*id] = std::strtoull(schedule.c_str(), nullptr, 10);
  }
  return threads;
}

double CpuStopwatch::ElapsedMilliseconds() const {
  if (!precise()) return CpuMilliseconds(process_) - start_milliseconds_;
  uint64_t nanoseconds = 0;
  // A thread begun since the start counts from 0. If an id now shows less than at the start, as
  // when a new thread has taken it over, `min` makes the difference 0 where the unsigned
  // subtraction would wrap.
  for (const auto& [thread, now] : ThreadNanoseconds()) {
    const auto start = start_threads_.find(thread);
    nanoseconds += now - (start == start_threads_.end() ? 0 : std::min(start->second, now));
  }
  return static_cast<double>(nanoseconds) / 1e6;
}

double Compared(Goal goal, double figure, double baseline) {
  switch (goal.kind) {
    case Goal::Kind::kRatioAtMost:
    case Goal::Kind::kRatioAtLeast:
      return figure / baseline;
    case Goal::Kind::kExcessAtMost:
      return figure - baseline;
    case Goal::Kind::kAtMost:
      break;
  }
  return figure;
}

double Resolution(Goal goal) {
  switch (goal.kind) {
    case Goal::Kind::kRatioAtMost:
    case Goal::Kind::kRatioAtLeast:
      return std::abs(goal.limit - 1) / 4;
    case Goal::Kind::kExcessAtMost:
    case Goal::Kind::kAtMost:
      break;
  }
  return goal.limit / 4;
}

namespace {

Runs ComparedRuns(Goal goal, const Runs& figures, const Runs& baselines) {
  Runs compared;
  for (size_t i = 0; i < figures.size(); ++i) {
    // Runs pair by index, and a shorter list of baselines repeats its last. With none, the limit
    // fills the place, which `kAtMost` doesn't use.
    const double baseline =
        baselines.empty() ? goal.limit : baselines[std::min(i, baselines.size() - 1)];
    compared.push_back(Compared(goal, figures[i], baseline));
  }
  return compared;
}

}  // namespace

double Spread(Goal goal, const Runs& figures, const Runs& baselines) {
  const Runs compared = ComparedRuns(goal, figures, baselines);
  if (compared.empty()) return 0;
  const auto [least, most] = std::ranges::minmax(compared);
  return most - least;
}

void Report(const char* what, const Runs& figures, const Runs& baselines, const char* unit,
            Goal goal) {
  const double figure = Median(figures);
  const double baseline = baselines.empty() ? goal.limit : Median(baselines);
  // The median of each run's own comparison, which can differ from the quotient of the printed
  // medians: figures 10, 20, 30 over baselines 10, 10, 30 give 1, though the medians are 20 and
  // 10.
  const double compared = Median(ComparedRuns(goal, figures, baselines));
  const double spread = Spread(goal, figures, baselines);
  bool met = false;
  std::string wording;
  std::string judged;
  switch (goal.kind) {
    case Goal::Kind::kRatioAtMost:
      met = compared <= goal.limit;
      wording = base::Format("ratio <= %g", goal.limit);
      judged = base::Format("ratio %5.2f", compared);
      break;
    case Goal::Kind::kRatioAtLeast:
      met = compared >= goal.limit;
      wording = base::Format("ratio >= %g", goal.limit);
      judged = base::Format("ratio %5.2f", compared);
      break;
    case Goal::Kind::kExcessAtMost:
      met = compared <= goal.limit;
      wording = base::Format("baseline + %g %s", goal.limit, unit);
      judged = base::Format("+%.4g", compared);
      break;
    case Goal::Kind::kAtMost:
      met = compared <= goal.limit;
      wording = base::Format("<= %g %s", goal.limit, unit);
      // Shown as a share of the limit, 1250 of 5000 being 0.25, while the verdict compares the
      // figure itself.
      judged = base::Format("ratio %5.2f", compared / goal.limit);
      break;
  }
  // A figure of a single run has no spread to show.
  const std::string spread_text =
      figures.size() < 2 ? std::string("one run")
                         : base::Format("%-7.3g of %-7.3g %s", spread, Resolution(goal),
                                        spread < Resolution(goal) ? "resolved" : "UNRESOLVED");
  // The spread only labels the line; it doesn't change whether the goal is met.
  std::printf("%-52s %9.2f %-5s baseline %9.2f  %-11s spread %-29s goal %-18s %s\n", what, figure,
              unit, baseline, judged.c_str(), spread_text.c_str(), wording.c_str(),
              met ? "met" : "MISSED");
  // Flushed at once, so a finished line shows during the next long measurement and survives an
  // abort there.
  std::fflush(stdout);
}

}  // namespace ovix::benchmark
