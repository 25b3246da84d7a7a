// The player against the least a program needs to show the same file: a window and a DirectShow
// graph. Both are started as programs of their own, and both are watched from here the same way,
// on each medium of a table. The two play at once while their processor time is counted, so that
// whatever else the machine does meets both alike; they stand apart on the screen, since a covered
// picture costs less to draw. Each start is timed alone.

#include <windows.h>

#include <dshow.h>
#include <shellapi.h>

#include <chrono>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "benchmarks/measure.h"
#include "common/base/module.h"
#include "common/base/path.h"
#include "common/com/ptr.h"
#include "common/ui/geometry.h"
#include "tests/support/files.h"
#include "tests/support/pixels.h"
#include "tests/support/process.h"
#include "tests/support/wait.h"

namespace ovix {
namespace {

constexpr int kRuns = 5;
// Each start to the first frame is the least of so many, since one start that the machine holds up
// says nothing of the program.
constexpr int kFrameTries = 5;
// The time counted while idle, long enough that a few milliseconds of work show.
constexpr auto kIdle = std::chrono::seconds(20);
// Playback's processor time is set by each start of the programs: the ratio of the same two on the
// same file, even on one core, moves from one start to the next with a standard deviation of 2 to
// 3 %, on every thread alike, and then holds for as long as they play: counted over 2 s or over
// 5 s of the same start, the ratio varies alike from start to start. So a run counts many starts
// of both, each for a short time, rather than one long one. Ten starts of 2 s each narrowed a
// run's ratio to a third of one start's, and five runs then spread by 0.018 to 0.044; sixteen left
// 0.007 to 0.046, and at times half a dozen starts in a row all read high. Thirty-two narrow that
// by a further third. Keeping the middle half of a run's starts narrowed nothing: their ratios
// spread evenly, without a tail.
constexpr int kStartsPerRun = 32;
constexpr auto kPlaybackPerStart = std::chrono::seconds(2);
// What a start leaves to do is done by then: threads that end, buffers that fill.
constexpr auto kSettling = std::chrono::seconds(3);
// The player's own timer ticks every 200 ms; a first frame may come two of them after the bare one.
constexpr double kTwoTicksMs = 400;
// Half a percent of a core over the time counted while idle.
constexpr double kIdleBoundMs = 0.005 * std::chrono::milliseconds(kIdle).count();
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
  // In the screen's top left corner, clear of the player's picture in the opposite one.
  HWND window = CreateWindowExW(0, kBareClass, L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640,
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

bool MostlyBlue(const test::Pixels& pixels) {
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

// What a window shows: a window that has just come may still show what stood there before it.
bool MostlyBlue(HWND window) {
  return window && MostlyBlue(test::Capture(window));
}

RECT ScreenArea(HWND window) {
  const POINT origin = ui::ToScreen(window, {});
  const RECT client = ui::ClientRect(window);
  return ui::RectAt(origin.x, origin.y, client.right, client.bottom);
}

HWND PlayerVideo() {
  HWND main = FindWindowW(L"OvixWindowClass", L"Morvane Lumo");
  return main ? FindWindowExW(main, nullptr, L"MorvaneMediaPlayer_VideoWindowClass", nullptr)
              : nullptr;
}

HWND BareWindow() {
  return FindWindowW(kBareClass, nullptr);
}

std::wstring FileName(const std::wstring& path) {
  return path.substr(path.find_last_of(L'\\') + 1);
}

// The media played, each against the bare program: a table, so that a format is added in one row.
struct Medium {
  const wchar_t* file;
  const char* name;
};
constexpr Medium kMedia[] = {
    {L"bench_blue.avi", "MPEG-4 AVI"},
    // Read by GStreamer's own parsers through Wine's splitter.
    {L"bench_blue.mp4", "H.264 MP4"},
    {L"bench_blue.mpg", "MPEG-2 program stream"},
};

// From the start of a program to its first frame, in milliseconds; the program ends afterwards.
// Its picture stays on the screen for a while after it has ended (measured: the whole of it as the
// process is gone, none of it half a second later), and a window of the next start that comes
// over it can show it until that window first paints: a start 0.5 s quicker than any other then,
// which made its run's figure, as a run keeps its least try. So the next start waits until the
// picture has gone.
double FirstFrameMilliseconds(const std::wstring& program, const std::wstring& arguments,
                              HWND (*picture)()) {
  const auto start = std::chrono::steady_clock::now();
  const test::Process process(program, arguments);
  if (!test::WaitUntil([&] { return MostlyBlue(picture()); })) std::abort();
  const double milliseconds =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const RECT shown = ScreenArea(picture());
  process.Kill();
  if (!test::WaitUntil([&] { return !process.running() && !MostlyBlue(test::Capture(shown)); })) {
    std::printf("A program's picture stayed on the screen after it had ended.\n");
    std::abort();
  }
  return milliseconds;
}

// Each start of the player adds its file to the playlist that it keeps beside it, so that each
// later start would load and show a longer list than the first. Every start begins without one,
// as the first start does.
void ForgetPlaylist(const std::wstring& player) {
  const std::wstring list = base::JoinPath(base::FolderOf(player), L"playlist.cfg");
  if (!DeleteFileW(list.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
    std::printf("The player's playlist could not be removed.\n");
    std::abort();
  }
}

// The player's main window into the screen's bottom right corner, and the bare window above it, so
// that neither covers the other's picture.
bool SetApart(HWND player_video, HWND bare) {
  const HWND player = GetAncestor(player_video, GA_ROOT);
  RECT screen{}, bounds{};
  GetWindowRect(GetDesktopWindow(), &screen);
  GetWindowRect(player, &bounds);
  SetWindowPos(player, nullptr, screen.right - (bounds.right - bounds.left),
               screen.bottom - (bounds.bottom - bounds.top), 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(bare, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // Another program's window moves when that program has handled the move.
  if (!test::WaitUntil([&] {
        GetWindowRect(player, &bounds);
        return bounds.right == screen.right && bounds.bottom == screen.bottom;
      }))
    return false;
  RECT video{}, covering{}, overlap{};
  GetWindowRect(player_video, &video);
  GetWindowRect(bare, &covering);
  return !IntersectRect(&overlap, &video, &covering);
}

// One start of both programs on one medium, playing at once.
struct Figures {
  double bare_cpu_ms = 0;
  double our_cpu_ms = 0;
  double bare_mebibytes = 0;
  double our_mebibytes = 0;
};

Figures MeasurePlayback(const std::wstring& self, const std::wstring& player,
                        const std::wstring& quoted) {
  const test::Process bare(self, std::wstring(kBareOption) + L" " + quoted);
  ForgetPlaylist(player);
  const test::Process ours(player, quoted);
  if (!test::WaitUntil([] { return MostlyBlue(BareWindow()) && MostlyBlue(PlayerVideo()); }))
    std::abort();
  if (!SetApart(PlayerVideo(), BareWindow())) {
    std::printf("The player's picture and the bare window overlap.\n");
    std::abort();
  }
  test::PumpFor(kSettling);
  const benchmark::CpuStopwatch bare_cpu(bare.handle(), FileName(self));
  const benchmark::CpuStopwatch our_cpu(ours.handle(), FileName(player));
  test::PumpFor(kPlaybackPerStart);
  Figures figures;
  figures.bare_cpu_ms = bare_cpu.ElapsedMilliseconds();
  figures.our_cpu_ms = our_cpu.ElapsedMilliseconds();
  figures.bare_mebibytes = benchmark::PeakMemoryMebibytes(bare.handle());
  figures.our_mebibytes = benchmark::PeakMemoryMebibytes(ours.handle());
  bare.Kill();
  ours.Kill();
  if (!test::WaitUntil([&] { return !bare.running() && !ours.running(); })) std::abort();
  return figures;
}

double IdleCpuMilliseconds(const std::wstring& player) {
  ForgetPlaylist(player);
  const test::Process process(player, L"");
  if (!test::WaitUntil([] { return PlayerVideo() != nullptr; })) std::abort();
  test::PumpFor(kSettling);
  const benchmark::CpuStopwatch cpu(process.handle(), FileName(player));
  test::PumpFor(kIdle);
  return cpu.ElapsedMilliseconds();
}

std::wstring Quoted(const Medium& medium) {
  return L"\"" + test::FixturePath(medium.file) + L"\"";
}

std::string Row(const Medium& medium, const char* what) {
  return std::string(medium.name) + ": " + what;
}

void MeasureFirstFrames(const Medium& medium, const std::wstring& self,
                        const std::wstring& player) {
  using namespace benchmark;
  const std::wstring quoted = Quoted(medium);
  const TurnRuns frames = TakeTurns(
      kRuns, kFrameTries,
      [&] {
        ForgetPlaylist(player);
        return FirstFrameMilliseconds(player, quoted, PlayerVideo);
      },
      [&] {
        return FirstFrameMilliseconds(self, std::wstring(kBareOption) + L" " + quoted, BareWindow);
      });
  Report(Row(medium, "start to first frame (baseline: bare DirectShow)").c_str(), frames.figures,
         frames.baselines, "ms", ExcessAtMost(kTwoTicksMs));
}

void MeasurePlaying(const Medium& medium, const std::wstring& self, const std::wstring& player) {
  using namespace benchmark;
  const std::wstring quoted = Quoted(medium);
  Runs bare_cpu, our_cpu, bare_memory, our_memory;
  for (int run = 0; run < kRuns; ++run) {
    std::vector<Figures> starts;
    for (int start = 0; start < kStartsPerRun; ++start)
      starts.push_back(MeasurePlayback(self, player, quoted));
    // The processor times of the run's starts add up. Its peak memory is the median start's: the
    // starts' peaks lie within about 6 MiB of each other on either side, but one run in twenty
    // held a start whose peak stood tens of MiB apart, which then made the run's figure.
    double bare_ms = 0, our_ms = 0;
    Runs bare_peaks, our_peaks;
    for (const Figures& one : starts) {
      bare_ms += one.bare_cpu_ms;
      our_ms += one.our_cpu_ms;
      bare_peaks.push_back(one.bare_mebibytes);
      our_peaks.push_back(one.our_mebibytes);
    }
    bare_cpu.push_back(bare_ms);
    our_cpu.push_back(our_ms);
    bare_memory.push_back(Median(bare_peaks));
    our_memory.push_back(Median(our_peaks));
  }
  Report(Row(medium, "CPU over 64 s of playback, beside the bare program").c_str(), our_cpu,
         bare_cpu, "ms", RatioAtMost(1.1));
  Report(Row(medium, "peak memory while playing (baseline: bare)").c_str(), our_memory, bare_memory,
         "MiB", ExcessAtMost(25));
}

}  // namespace
}  // namespace ovix

// With --starts only the starts to the first frame are measured, with --playing only the rest:
// each start is timed on all the machine's processors, while playback is counted on a few.
int main() {
  using namespace ovix::benchmark;
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv && argc == 3 && std::wcscmp(argv[1], ovix::kBareOption) == 0)
    return ovix::RunBare(argv[2]);
  const std::wstring section = argv && argc >= 2 ? argv[1] : L"";
  const bool starts = section != L"--playing";
  const bool playing = section != L"--starts";
  const std::wstring self = ovix::base::ModulePath(nullptr);
  const std::wstring player = ovix::base::ProgramFolder() + L"Ovix.exe";
  for (const ovix::Medium& medium : ovix::kMedia) {
    if (starts) ovix::MeasureFirstFrames(medium, self, player);
    if (playing) ovix::MeasurePlaying(medium, self, player);
  }
  if (playing) {
    Report("CPU over 20 s idle (bound: 0.5% of a core)",
           Repeat(ovix::kRuns, [&] { return ovix::IdleCpuMilliseconds(player); }), {}, "ms",
           AtMost(ovix::kIdleBoundMs));
  }
  return 0;
}
