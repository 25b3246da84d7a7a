#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>

#include "benchmarks/measure.h"
#include "common/base/format.h"
#include "common/ui/geometry.h"
#include "marlet/core/playlist/playlist_panel.h"
#include "tests/support/files.h"
#include "tests/support/host_frame.h"
#include "tests/support/wait.h"

namespace ovix {
namespace {

constexpr int kProbeRuns = 3;
// A run of the probe keeps the least of its tries' longest messages: a message that the machine
// holds up in one try says nothing of the panel, one that is long in every try does.
constexpr int kProbeTries = 2;
constexpr int kRuns = 5;
// Many tries, since the middle of processor times settles where the least does not.
constexpr int kTries = 21;
constexpr int kRows = 1024;
constexpr int kFewRows = 256;
// Where the panels of the large case and of the small one stand when both are shown at once: side
// by side, since a covered window paints less.
constexpr int kLargeLeft = 0;
constexpr int kSmallLeft = 330;

using benchmark::AtMost;
using benchmark::Milliseconds;
using benchmark::RatioAtMost;
using benchmark::Repeat;
using benchmark::Report;
using benchmark::TakeTurns;
using benchmark::ThreadCpuMilliseconds;

struct Panel {
  explicit Panel(const std::wstring& settings, int left = kLargeLeft)
      : frame(L"BenchmarkFrame", ui::RectAt(left, 0, 320, 600)) {
    panel.Create(frame.window(), ui::ClientRect(frame.window()), settings);
    ShowWindow(panel.window(), SW_SHOW);
  }
  test::HostFrame frame;
  marlet::CVrnPlaylistCtrl panel;
};

void AddRows(marlet::CVrnPlaylistCtrl& panel, int count) {
  for (int i = 0; i < count; ++i) {
    const std::wstring url = base::Format(L"C:\\media\\film number %d.avi", i);
    panel.playlist().AddItem(url.c_str(), L"");
  }
}

double AddOnce(int rows) {
  const test::TemporaryFolder folder;
  Panel panel(folder / L"playlist.cfg");
  return ThreadCpuMilliseconds([&] { AddRows(panel.panel, rows); });
}

double SaveOnce(int rows) {
  const test::TemporaryFolder folder;
  Panel panel(folder / L"playlist.cfg");
  AddRows(panel.panel, rows);
  return ThreadCpuMilliseconds([&] { panel.panel.Save(); });
}

// A saved playlist of so many rows, for loads.
struct SavedPlaylist {
  explicit SavedPlaylist(int rows) {
    Panel panel(folder / L"playlist.cfg");
    AddRows(panel.panel, rows);
    panel.panel.Save();
  }
  double Load() const {
    return ThreadCpuMilliseconds([&] { Panel panel(folder / L"playlist.cfg"); });
  }
  test::TemporaryFolder folder;
};

// A shown panel of so many rows, for painting.
struct FilledPanel {
  FilledPanel(int rows, int left) : panel(folder / L"playlist.cfg", left) {
    AddRows(panel.panel, rows);
  }
  double Paint() {
    const HWND list = panel.panel.list().window();
    return ThreadCpuMilliseconds([&] {
      for (int i = 0; i < 20; ++i)
        RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    });
  }
  test::TemporaryFolder folder;
  Panel panel;
};

// The large and the small case taking turns.
void ReportTurns(const char* what, const std::function<double(int)>& measure, double goal) {
  const benchmark::TurnRuns runs = TakeTurns(
      kRuns, kTries, [&] { return measure(kRows); }, [&] { return measure(kFewRows); },
      benchmark::Keep::kMiddleMean);
  Report(what, runs.figures, runs.baselines, "ms", RatioAtMost(goal));
}

// The longest time that one message of the window's thread takes while the worker names files.
double LongestBusyStretch(int files) {
  const test::TemporaryFolder folder;
  const std::string song = test::ReadWholeFile(test::FixturePath(L"tagged.mp3"));
  Panel panel(folder / L"playlist.cfg");
  for (int i = 0; i < files; ++i)
    test::WriteWholeFile(folder / base::Format(L"song %d.mp3", i), song);
  double longest = 0;
  const auto named = [&] {
    for (int row = 0; row < panel.panel.playlist().count(); ++row) {
      if (panel.panel.list().rows().at(row).text.find(L" - ") == std::wstring::npos) return false;
    }
    return true;
  };
  panel.panel.ScanFolder(folder.path(), false);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!named() && std::chrono::steady_clock::now() < deadline) {
    MSG message;
    if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
      continue;
    }
    longest = std::max(longest, Milliseconds([&] {
                         TranslateMessage(&message);
                         DispatchMessageW(&message);
                       }));
  }
  if (!named()) std::printf("The files were not all named.\n");
  return longest;
}

}  // namespace
}  // namespace ovix

int main() {
  using namespace ovix;
  ReportTurns("CPU of adding 1024 rows, against 256", AddOnce, 5);
  ReportTurns("CPU of saving 1024 rows, against 256", SaveOnce, 5);
  const SavedPlaylist saved_large(kRows);
  const SavedPlaylist saved_small(kFewRows);
  ReportTurns(
      "CPU of loading 1024 rows, against 256",
      [&](int rows) { return (rows == kRows ? saved_large : saved_small).Load(); }, 5);
  FilledPanel large(kRows, kLargeLeft);
  FilledPanel small(kFewRows, kSmallLeft);
  ReportTurns(
      "CPU of painting 1024 rows, against 256",
      [&](int rows) { return (rows == kRows ? large : small).Paint(); }, 1.5);
  Report("longest message while 1024 files are probed",
         Repeat(kProbeRuns,
                [] {
                  return std::ranges::min(
                      Repeat(kProbeTries, [] { return LongestBusyStretch(kRows); }));
                }),
         {}, "ms", AtMost(50));
  return 0;
}
