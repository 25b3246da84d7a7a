// The player against the least a program needs to show the same file: a window and a DirectShow
// graph. Both are started as programs of their own, and both are watched from here the same way.

#include <windows.h>

#include <dshow.h>
#include <shellapi.h>

#include <chrono>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "benchmarks/measure.h"
#include "common/base/module.h"
#include "common/com/ptr.h"
#include "tests/support/files.h"
#include "tests/support/pixels.h"
#include "tests/support/process.h"
#include "tests/support/wait.h"

namespace ovix {
namespace {

constexpr int kRuns = 5;
constexpr auto kPlayback = std::chrono::seconds(10);
constexpr wchar_t kBareClass[] = L"OvixBareDirectShow";
constexpr wchar_t kBareOption[] = L"--bare";

// The bare program: a window with a graph rendering the file into it, until it is closed.
int RunBare(const wchar_t* file) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const WNDCLASSW window_class{.lpfnWndProc = DefWindowProcW,
                               .hInstance = GetModuleHandleW(nullptr),
                               .hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)),
                               .lpszClassName = kBareClass};
  RegisterClassW(&window_class);
  HWND window = CreateWindowExW(0, kBareClass, L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 640,
                                480, nullptr, nullptr, nullptr, nullptr);
  com::Ptr<IGraphBuilder> graph;
  CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                   reinterpret_cast<void**>(graph.put()));
  if (!graph) return 1;
  // The default renderer stays black under a virtual display; this one draws.
  com::Ptr<IBaseFilter> renderer;
  CoCreateInstance(CLSID_VideoRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                   reinterpret_cast<void**>(renderer.put()));
  if (renderer) graph->AddFilter(renderer.get(), L"Video Renderer");
  if (FAILED(graph->RenderFile(file, nullptr))) return 2;
  RECT client{};
  GetClientRect(window, &client);
  com::Ptr<IVideoWindow> video;
  graph->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(video.put()));
  if (video) {
    video->put_Owner(reinterpret_cast<OAHWND>(window));
    video->put_WindowStyle(WS_CHILD | WS_CLIPSIBLINGS);
    video->SetWindowPosition(0, 0, client.right, client.bottom);
  }
  com::Ptr<IMediaControl> control;
  graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(control.put()));
  if (!control) return 3;
  control->Run();
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    DispatchMessageW(&message);
    if (!IsWindow(window)) break;
  }
  control->Stop();
  return 0;
}

bool MostlyBlue(HWND window) {
  if (!window) return false;
  const test::Pixels pixels = test::Capture(window);
  int blue = 0;
  int all = 0;
  for (int y = 0; y < pixels.height(); y += 4) {
    for (int x = 0; x < pixels.width(); x += 4) {
      const COLORREF pixel = pixels.At(x, y);
      ++all;
      if (GetBValue(pixel) > 200 && GetRValue(pixel) < 60 && GetGValue(pixel) < 60) ++blue;
    }
  }
  return all > 0 && blue * 2 > all;
}

HWND PlayerVideo() {
  HWND main = FindWindowW(L"OvixWindowClass", L"Morvane Lumo");
  return main ? FindWindowExW(main, nullptr, L"MorvaneMediaPlayer_VideoWindowClass", nullptr)
              : nullptr;
}

HWND BareWindow() {
  return FindWindowW(kBareClass, nullptr);
}

struct Figures {
  double first_frame_ms = 0;
  double playback_cpu_ms = 0;
  double peak_mebibytes = 0;
};

Figures Measure(const std::wstring& program, const std::wstring& arguments, HWND (*picture)()) {
  Figures figures;
  const auto start = std::chrono::steady_clock::now();
  const test::Process process(program, arguments);
  if (!test::WaitUntil([&] { return MostlyBlue(picture()); })) std::abort();
  figures.first_frame_ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const double cpu_before = benchmark::CpuMilliseconds(process.handle());
  test::PumpFor(kPlayback);
  figures.playback_cpu_ms = benchmark::CpuMilliseconds(process.handle()) - cpu_before;
  figures.peak_mebibytes = benchmark::PeakMemoryMebibytes(process.handle());
  process.Kill();
  static_cast<void>(test::WaitUntil([&] { return !process.running(); }));
  return figures;
}

double IdleCpuMilliseconds(const std::wstring& player) {
  const test::Process process(player, L"");
  if (!test::WaitUntil([] { return PlayerVideo() != nullptr; })) std::abort();
  test::PumpFor(std::chrono::seconds(2));
  const double before = benchmark::CpuMilliseconds(process.handle());
  test::PumpFor(kPlayback);
  return benchmark::CpuMilliseconds(process.handle()) - before;
}

// Start to first frame of the formats that reach GStreamer's own parsers, each beside the bare
// graph on the same file.
void ReportFormats(const std::wstring& self, const std::wstring& player) {
  struct Format {
    const wchar_t* file;
    const char* what;
  };
  constexpr Format kFormats[] = {
      {L"bench_blue.mp4", "Start to first frame, H.264 MP4 (baseline: bare DirectShow + 400 ms)"},
      {L"bench_blue.mpg",
       "Start to first frame, MPEG-2 program stream (baseline: bare DirectShow + 400 ms)"},
  };
  for (const Format& format : kFormats) {
    const std::wstring quoted = L"\"" + test::FixturePath(format.file) + L"\"";
    const double bare = benchmark::Median(kRuns, [&] {
      return Measure(self, std::wstring(kBareOption) + L" " + quoted, BareWindow).first_frame_ms;
    });
    const double ours = benchmark::Median(
        kRuns, [&] { return Measure(player, quoted, PlayerVideo).first_frame_ms; });
    benchmark::Report(format.what, ours, bare + 400, "ms", benchmark::RatioAtMost(1.5));
  }
}

}  // namespace
}  // namespace ovix

int main() {
  using namespace ovix::benchmark;
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv && argc == 3 && std::wcscmp(argv[1], ovix::kBareOption) == 0)
    return ovix::RunBare(argv[2]);
  const std::wstring file = ovix::test::FixturePath(L"bench_blue.avi");
  const std::wstring quoted = L"\"" + file + L"\"";
  const std::wstring self = ovix::base::ModulePath(nullptr);
  const std::wstring player = ovix::base::ProgramFolder() + L"Ovix.exe";
  ovix::Figures bare, ours;
  const auto median = [](auto figure) { return Median(ovix::kRuns, figure); };
  bare.first_frame_ms = median([&] {
    return ovix::Measure(self, std::wstring(ovix::kBareOption) + L" " + quoted, ovix::BareWindow)
        .first_frame_ms;
  });
  ours.first_frame_ms =
      median([&] { return ovix::Measure(player, quoted, ovix::PlayerVideo).first_frame_ms; });
  bare = ovix::Measure(self, std::wstring(ovix::kBareOption) + L" " + quoted, ovix::BareWindow);
  ours = ovix::Measure(player, quoted, ovix::PlayerVideo);
  Report("Start to first frame (baseline: bare DirectShow + 400 ms)", ours.first_frame_ms,
         bare.first_frame_ms + 400, "ms", RatioAtMost(1.5));
  Report("CPU over 10 s of playback (baseline: bare DirectShow)", ours.playback_cpu_ms,
         bare.playback_cpu_ms, "ms", RatioAtMost(1.15));
  Report("Peak memory while playing (baseline: bare DirectShow)", ours.peak_mebibytes,
         bare.peak_mebibytes, "MiB", ExcessAtMost(25));
  Report("CPU over 10 s idle (bound: 1% of a core)", ovix::IdleCpuMilliseconds(player), 100, "ms",
         RatioAtMost(1));
  ovix::ReportFormats(self, player);
  return 0;
}
