#include "tests/support/resources.h"

#include <windows.h>

#include <dshow.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "common/base/module.h"
#include "common/base/settings_store.h"
#include "common/com/ptr.h"
#include "player/res/resource_ids.h"
#include "player/tests/running_player.h"
#include "tests/support/files.h"
#include "tests/support/wait.h"

// Long use of the player leaves what it holds of the system where it was: its threads, handles and
// memory stay level over hundreds of opens and mode switches.
namespace {

using namespace ovix::player::test;
using ovix::test::FixturePath;
using ovix::test::PumpFor;
using ovix::test::Resources;
using ovix::test::ResourcesOf;
using ovix::test::WaitUntil;

// What the skin's buttons post to their window, and the id of the next button.
constexpr UINT kSkinClick = 3031;
constexpr WPARAM kNextButton = 4;

constexpr int kWarmUp = 10;
constexpr int kOpenCycles = 300;
constexpr int kModeSwitches = 100;

// Whatever a run leaves behind once, at most: caches filled, a timer's thread started late.
constexpr int kThreadSlack = 3;
constexpr int kHandleSlack = 40;
constexpr int kKeySlack = 40;
constexpr double kMemorySlackMib = 8;

void Command(const Player& player, UINT id) {
  PostMessageW(player.main(), WM_COMMAND, id, 0);
}

// Settles for a moment, so that threads that end and memory that is given back are gone. The
// system's pools end their idle threads some seconds after their last work, later on a busy
// machine, so up to `most_threads` are waited for.
Resources SettledResources(const Player& player,
                           int most_threads = std::numeric_limits<int>::max()) {
  const DWORD id = player.process().id();
  PumpFor(std::chrono::milliseconds(1500));
  // Threads that do not end in time are counted, and then fail the test.
  static_cast<void>(
      WaitUntil([&] { return ResourcesOf(id).threads <= most_threads; }, std::chrono::seconds(20)));
  return ResourcesOf(id);
}

// What the system itself keeps of every file that a graph opens, with no code of the player's: a
// graph that keeps its renderers and renders the file anew each time, as the player's does.
struct BareCost {
  double keys_per_open = 0;
  double mib_per_open = 0;
};

BareCost BareGraphCost(const std::wstring& file, int opens) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  ovix::com::Ptr<IGraphBuilder> graph;
  if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                              graph.put_void())))
    return {};
  ovix::com::Ptr<IBaseFilter> renderer;
  if (SUCCEEDED(CoCreateInstance(CLSID_VideoRenderer, nullptr, CLSCTX_INPROC_SERVER,
                                 IID_IBaseFilter, renderer.put_void())))
    graph->AddFilter(renderer.get(), L"Video Renderer");
  const auto open_once = [&] {
    graph->RenderFile(file.c_str(), nullptr);
    ovix::com::Ptr<IEnumFilters> filters;
    graph->EnumFilters(filters.put());
    std::vector<ovix::com::Ptr<IBaseFilter>> found;
    for (ovix::com::Ptr<IBaseFilter> filter; filters->Next(1, filter.put(), nullptr) == S_OK;)
      found.push_back(filter);
    for (const auto& filter : found) {
      CLSID clsid{};
      filter->GetClassID(&clsid);
      if (clsid != CLSID_VideoRenderer && clsid != CLSID_DSoundRender)
        graph->RemoveFilter(filter.get());
    }
  };
  for (int i = 0; i < 3; ++i) open_once();
  const Resources before = ResourcesOf(GetCurrentProcessId());
  for (int i = 0; i < opens; ++i) open_once();
  const Resources after = ResourcesOf(GetCurrentProcessId());
  return {double(after.keys - before.keys) / opens,
          (after.private_mib - before.private_mib) / opens};
}

void ExpectLevel(const Resources& before, const Resources& after, int cycles,
                 const BareCost& bare) {
  const std::string figures = "before: " + ovix::test::Describe(before) + "; after " +
                              std::to_string(cycles) + ": " + ovix::test::Describe(after);
  std::printf("%s; the system's own, an open: %.1f keys, %.3f MiB\n", figures.c_str(),
              bare.keys_per_open, bare.mib_per_open);
  SCOPED_TRACE(figures);
  EXPECT_LE(after.threads - before.threads, kThreadSlack);
  EXPECT_LE(after.other_handles - before.other_handles, kHandleSlack);
  EXPECT_LE(after.keys - before.keys, cycles * bare.keys_per_open * 1.25 + kKeySlack)
      << "the system's own: " << bare.keys_per_open << " keys an open";
  EXPECT_LE(after.private_mib - before.private_mib,
            cycles * bare.mib_per_open * 1.5 + kMemorySlackMib)
      << "the system's own: " << bare.mib_per_open << " MiB an open";
}

class PlayerResourcesTest : public testing::Test {
 protected:
  void SetUp() override {
    // A skip of a minute lands in the red half of the fixture.
    ovix::base::SettingsFile settings;
    settings.SetString("Player", "SkipStep", "60");
    ASSERT_TRUE(settings.Save(ovix::base::ProgramFolder() + L"Ovix.cfg"));
  }
};

TEST_F(PlayerResourcesTest, OpeningSeekingAndClosingAgainAndAgainStaysLevel) {
  const std::wstring file = FixturePath(L"blue_then_red.avi");
  const Player player(Quoted(file));
  ASSERT_TRUE(player.found());
  // One open, seek and close of the playlist's one row; every step is seen in the picture.
  const auto cycle = [&] {
    PostMessageW(player.main(), kSkinClick, kNextButton, 0);
    if (!Shows(player, kBlue)) return false;
    const bool seeked = WaitUntil([&] {
      Command(player, ID_SKIP_FORWARD);
      return Shows(player, kRed, std::chrono::milliseconds(1000));
    });
    if (!seeked) return false;
    Command(player, ID_FILE_CLOSE);
    return WaitUntil([&] { return player.ShareOf(kRed) < 0.1 && player.ShareOf(kBlue) < 0.1; });
  };
  for (int i = 0; i < kWarmUp; ++i) ASSERT_TRUE(cycle()) << "warm-up " << i;
  const Resources before = SettledResources(player);
  for (int i = 0; i < kOpenCycles; ++i) ASSERT_TRUE(cycle()) << "cycle " << i;
  const Resources after = SettledResources(player, before.threads + kThreadSlack);
  ExpectLevel(before, after, kOpenCycles, BareGraphCost(file, 20));
}

HWND MiniWindow() {
  return FindWindowW(kMainClass, L"Morvane Lumo (迷你模式)");
}

bool PanelShown(const Player& player) {
  HWND panel = FindWindowExW(player.main(), nullptr, kMainClass, L"在线播放");
  if (!panel) panel = FindWindowW(kMainClass, L"在线播放");
  return panel && IsWindowVisible(panel);
}

bool HasRect(HWND window, const RECT& wanted) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return EqualRect(&rect, &wanted) != FALSE;
}

// The window grows and shrinks with the panel for a while after the panel shows or goes.
bool Settled(HWND window) {
  RECT last{};
  GetWindowRect(window, &last);
  return WaitUntil([&] {
    PumpFor(std::chrono::milliseconds(300));
    const bool still = HasRect(window, last);
    GetWindowRect(window, &last);
    return still;
  });
}

TEST_F(PlayerResourcesTest, SwitchingModesAgainAndAgainStaysLevel) {
  const Player player(Quoted(FixturePath(L"long_blue.avi")));
  ASSERT_TRUE(player.found());
  ASSERT_TRUE(Shows(player, kBlue));
  Command(player, ID_PLAY_PAUSE);
  const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  // Into a mode and out again; each switch is waited for as a person would see it.
  const std::function<bool()> switches[] = {
      [&] {
        RECT normal{};
        GetWindowRect(player.main(), &normal);
        Command(player, ID_VIEW_FULL_SCREEN);
        if (!WaitUntil([&] { return HasRect(player.main(), screen); })) return false;
        Command(player, ID_VIEW_FULL_SCREEN);
        return WaitUntil([&] { return HasRect(player.main(), normal); });
      },
      [&] {
        Command(player, ID_VIEW_MINI_MODE);
        if (!WaitUntil([&] { return MiniWindow() && IsWindowVisible(MiniWindow()); })) return false;
        PostMessageW(MiniWindow(), WM_COMMAND, ID_VIEW_MINI_MODE, 0);
        return WaitUntil(
            [&] { return IsWindowVisible(player.main()) && !IsWindowVisible(MiniWindow()); });
      },
      [&] {
        const bool shown = PanelShown(player);
        Command(player, ID_VIEW_PANEL);
        if (!WaitUntil([&] { return PanelShown(player) != shown; })) return false;
        Command(player, ID_VIEW_PANEL);
        return WaitUntil([&] { return PanelShown(player) == shown; }) && Settled(player.main());
      },
  };
  const auto run = [&](int count) {
    for (int i = 0; i < count; ++i) {
      if (!switches[i % 3]()) return i;
    }
    return count;
  };
  ASSERT_EQ(run(6), 6);
  const Resources before = SettledResources(player);
  ASSERT_EQ(run(kModeSwitches), kModeSwitches);
  const Resources after = SettledResources(player, before.threads + kThreadSlack);
  // No item opens here, so nothing of the system's own is allowed for.
  ExpectLevel(before, after, kModeSwitches, BareCost{});
}

}  // namespace
