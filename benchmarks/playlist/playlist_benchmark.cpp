#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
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

using benchmark::AtMost;
using benchmark::Milliseconds;
using benchmark::RatioAtMost;
using benchmark::Repeat;
using benchmark::Report;
using benchmark::Runs;

struct Panel {
  explicit Panel(const std::wstring& settings) {
    panel.Create(frame.window(), ui::ClientRect(frame.window()), settings);
    ShowWindow(panel.window(), SW_SHOW);
  }
  test::HostFrame frame{L"BenchmarkFrame", ui::RectAt(0, 0, 320, 600)};
  marlet::CVrnPlaylistCtrl panel;
};

void AddRows(marlet::CVrnPlaylistCtrl& panel, int count) {
  for (int i = 0; i < count; ++i) {
    const std::wstring url = base::Format(L"C:\\media\\film number %d.avi", i);
    panel.playlist().AddItem(url.c_str(), L"");
  }
}

Runs AddTime(int rows) {
  return Repeat(5, [&] {
    const test::TemporaryFolder folder;
    Panel panel(folder / L"playlist.cfg");
    return Milliseconds([&] { AddRows(panel.panel, rows); });
  });
}

Runs SaveTime(int rows) {
  return Repeat(5, [&] {
    const test::TemporaryFolder folder;
    Panel panel(folder / L"playlist.cfg");
    AddRows(panel.panel, rows);
    return Milliseconds([&] { panel.panel.Save(); });
  });
}

Runs LoadTime(int rows) {
  const test::TemporaryFolder folder;
  {
    Panel panel(folder / L"playlist.cfg");
    AddRows(panel.panel, rows);
    panel.panel.Save();
  }
  return Repeat(5, [&] { return Milliseconds([&] { Panel panel(folder / L"playlist.cfg"); }); });
}

Runs PaintTime(int rows) {
  const test::TemporaryFolder folder;
  Panel panel(folder / L"playlist.cfg");
  AddRows(panel.panel, rows);
  const HWND list = panel.panel.list().window();
  return Repeat(9, [&] {
    return Milliseconds([&] {
      for (int i = 0; i < 20; ++i)
        RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    });
  });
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
  Report("add 1024 rows, against 256", AddTime(1024), AddTime(256), "ms", RatioAtMost(5));
  Report("save 1024 rows, against 256", SaveTime(1024), SaveTime(256), "ms", RatioAtMost(5));
  Report("load 1024 rows, against 256", LoadTime(1024), LoadTime(256), "ms", RatioAtMost(5));
  Report("paint 1024 rows, against 256", PaintTime(1024), PaintTime(256), "ms", RatioAtMost(1.5));
  Report("longest message while 1024 files are probed",
         Repeat(kProbeRuns, [] { return LongestBusyStretch(1024); }), {}, "ms", AtMost(50));
  return 0;
}
