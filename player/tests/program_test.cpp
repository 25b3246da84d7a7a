#include <windows.h>

#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/base/module.h"
#include "common/base/registry.h"
#include "common/base/settings_store.h"
#include "common/base/text.h"
#include "player/tests/running_player.h"
#include "player/tests/saved_statistics.h"
#include "tests/support/files.h"
#include "tests/support/http_server.h"
#include "tests/support/input.h"
#include "tests/support/pixels.h"
#include "tests/support/process.h"
#include "tests/support/sound.h"
#include "tests/support/tcp.h"
#include "tests/support/wait.h"

namespace {

using namespace ovix::player::test;
using namespace std::literals;
using ovix::test::FixturePath;
using ovix::test::PumpFor;
using ovix::test::WaitUntil;

// A point of the main window's client area, on the screen.
POINT OnScreen(const Player& player, int x, int y) {
  POINT point{x, y};
  ClientToScreen(player.main(), &point);
  return point;
}

RECT VideoRect(const Player& player) {
  HWND video = FindWindowExW(player.main(), nullptr, kVideoClass, nullptr);
  RECT rect{};
  GetWindowRect(video, &rect);
  MapWindowPoints(nullptr, player.main(), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

TEST(PlayerProgramTest, PlaysPictureAndSoundOfTheItemOnItsCommandLine) {
  const Player player(FixturePath(L"clip.avi"));
  ASSERT_TRUE(player.found());
  ASSERT_TRUE(WaitUntil([&] { return player.PictureMoves(); }));
  PumpFor(std::chrono::milliseconds(2000));
  const ovix::test::Sound sound = ovix::test::RecordedSound();
  EXPECT_GT(sound.rms, 500);
  EXPECT_NEAR(sound.crossings_per_second, 880, 200) << "rms " << sound.rms;
}

TEST(PlayerProgramTest, PlaysTwoItemsOneAfterTheOther) {
  const Player player(Quoted(FixturePath(L"blue.avi")) + L" " + Quoted(FixturePath(L"red.avi")));
  ASSERT_TRUE(player.found());
  EXPECT_TRUE(Shows(player, kBlue));
  EXPECT_TRUE(Shows(player, kRed));
}

TEST(PlayerProgramTest, SecondStartHandsItsItemOverAndEnds) {
  const Player player(Quoted(FixturePath(L"long_blue.avi")));
  ASSERT_TRUE(player.found());
  ASSERT_TRUE(Shows(player, kBlue));

  // Minimized, it comes back to the front.
  ShowWindow(player.main(), SW_MINIMIZE);
  ASSERT_TRUE(WaitUntil([&] { return IsIconic(player.main()) != FALSE; }));
  const ovix::test::Process second(ovix::base::ProgramFolder() + L"Ovix.exe",
                                   Quoted(FixturePath(L"red.avi")) + L" display:{Red film}");
  EXPECT_EQ(second.WaitForExit(), 0u);
  EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == player.main(); }));
  EXPECT_FALSE(IsIconic(player.main()));
  EXPECT_TRUE(Shows(player, kRed, kPrompt));
  EXPECT_TRUE(player.process().running());
  EXPECT_EQ(FindWindowExW(nullptr, player.main(), kMainClass, nullptr), nullptr);
}

// A click on the picture gives the keys to the main window; then Space.
void PressSpaceOnThePicture(const Player& player) {
  SetForegroundWindow(player.main());
  const RECT video = VideoRect(player);
  ovix::test::Click(
      OnScreen(player, (video.left + video.right) / 2, (video.top + video.bottom) / 2));
  PumpFor(std::chrono::milliseconds(300));
  ovix::test::PressKeys({VK_SPACE});
}

TEST(PlayerProgramTest, SpacePausesAndResumes) {
  const Player player(Quoted(FixturePath(L"clip.avi")));
  ASSERT_TRUE(player.found());
  ASSERT_TRUE(WaitUntil([&] { return player.PictureMoves(); }));

  PressSpaceOnThePicture(player);
  EXPECT_TRUE(WaitUntil([&] { return !player.PictureMoves(); }));
  ovix::test::PressKeys({VK_SPACE});
  EXPECT_TRUE(WaitUntil([&] { return player.PictureMoves(); }));
}

// The failure dialog, once it shows.
HWND FailureDialog() {
  HWND dialog = nullptr;
  const bool shown = WaitUntil([&] {
    dialog = FindWindowW(L"#32770", L"Morvane Lumo");
    return dialog != nullptr;
  });
  return shown ? dialog : nullptr;
}

// The failure dialog counts down and moves on by itself; its OK button only closes it.
TEST(PlayerProgramTest, MissingFileShowsItsDialogAndMovesOn) {
  const Player player(Quoted(L"C:\\nowhere\\missing.avi") + L" " + Quoted(FixturePath(L"red.avi")));
  ASSERT_TRUE(player.found());
  const HWND dialog = FailureDialog();
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(Shows(player, kRed));
  EXPECT_FALSE(IsWindow(dialog));
}

TEST(PlayerProgramTest, OkOnTheFailureDialogKeepsThePlaylistWhereItIs) {
  const Player player(Quoted(L"C:\\nowhere\\missing.avi") + L" " + Quoted(FixturePath(L"red.avi")));
  ASSERT_TRUE(player.found());
  const HWND dialog = FailureDialog();
  ASSERT_TRUE(dialog);
  wchar_t countdown[64] = {};
  GetDlgItemTextW(dialog, 1028, countdown, 64);
  EXPECT_NE(std::wstring(countdown).find(L"秒后关闭对话框"), std::wstring::npos);
  ovix::test::SaveScreenshot(L"player_failure_dialog");
  PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }));
  PumpFor(std::chrono::seconds(6));
  EXPECT_LT(player.ShareOf(kRed), 0.1);
}

// The video window's size in the main window, after the main window has taken `show`.
SIZE VideoSize(const Player& player) {
  HWND video = FindWindowExW(player.main(), nullptr, kVideoClass, nullptr);
  RECT rect{};
  GetClientRect(video, &rect);
  return SIZE{rect.right, rect.bottom};
}

TEST(PlayerProgramTest, KeepsItsLayoutMaximisedAndAtItsSmallest) {
  const Player player(Quoted(FixturePath(L"long_blue.avi")));
  ASSERT_TRUE(player.found());
  ASSERT_TRUE(Shows(player, kBlue));
  const SIZE normal = VideoSize(player);

  ShowWindow(player.main(), SW_MAXIMIZE);
  EXPECT_TRUE(WaitUntil([&] { return VideoSize(player).cx > normal.cx; }));
  EXPECT_TRUE(Shows(player, kBlue));
  ovix::test::SaveScreenshot(L"player_maximised");

  ShowWindow(player.main(), SW_RESTORE);
  SetWindowPos(player.main(), nullptr, 0, 0, 1, 1, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_TRUE(WaitUntil([&] {
    RECT window{};
    GetWindowRect(player.main(), &window);
    return window.right - window.left > 1 && VideoSize(player).cx < normal.cx;
  }));
  // At its smallest the window keeps its caption and the whole control bar.
  RECT smallest{};
  GetWindowRect(player.main(), &smallest);
  EXPECT_GE(smallest.bottom - smallest.top, 95);
  EXPECT_GE(smallest.right - smallest.left, 380);
  EXPECT_GT(VideoSize(player).cx, 0);
  ovix::test::SaveScreenshot(L"player_smallest");
}

// The info line at the default width, with a name too long for it: the name scrolls in its own box
// and leaves the time text alone.
TEST(PlayerProgramTest, TheInfoLineKeepsAScrollingNameOutOfTheTimeText) {
  const Player player(Quoted(FixturePath(L"long_blue.avi")) + L" display:{" +
                      std::wstring(12, L'\u540D') + L" a name that is far too long to fit}");
  ASSERT_TRUE(player.found());
  ASSERT_TRUE(Shows(player, kBlue));
  const RECT video = VideoRect(player);
  RECT client{};
  GetClientRect(player.main(), &client);
  // The control row, below the seek bar and between the video's edges.
  RECT row{video.left, video.bottom + 20, video.right, client.bottom};
  MapWindowPoints(player.main(), nullptr, reinterpret_cast<POINT*>(&row), 2);
  constexpr COLORREF kTimeColour = RGB(255, 255, 255);
  constexpr COLORREF kInfoColour = RGB(0x96, 0xC8, 0xFA);
  const auto alike = [](COLORREF a, COLORREF b) {
    return std::abs(GetRValue(a) - GetRValue(b)) < 24 &&
           std::abs(GetGValue(a) - GetGValue(b)) < 24 && std::abs(GetBValue(a) - GetBValue(b)) < 24;
  };
  // The time text's left edge, once it shows.
  int time_left = -1;
  ASSERT_TRUE(WaitUntil([&] {
    const ovix::test::Pixels pixels = Capture(row);
    time_left = -1;
    for (int x = pixels.width() - 1; x >= pixels.width() / 2; --x)
      for (int y = 0; y < pixels.height(); ++y)
        if (alike(pixels.At(x, y), kTimeColour)) time_left = x;
    return time_left > 0;
  }));
  ovix::test::SaveScreenshot(L"player_caption_and_controls");
  // Over a few seconds of scrolling, no letter of the name reaches the time text.
  for (int shot = 0; shot < 10; ++shot) {
    const ovix::test::Pixels pixels = Capture(row);
    for (int x = time_left - 3; x < pixels.width(); ++x)
      for (int y = 0; y < pixels.height(); ++y)
        ASSERT_FALSE(alike(pixels.At(x, y), kInfoColour)) << x << "," << y << " shot " << shot;
    PumpFor(std::chrono::milliseconds(300));
  }
}

TEST(PlayerProgramTest, ClickOnTheSeekBarSeeksAlsoWhilePaused) {
  const Player player(Quoted(FixturePath(L"blue_then_red.avi")));
  ASSERT_TRUE(player.found());
  ASSERT_TRUE(Shows(player, kBlue));
  const RECT video = VideoRect(player);
  // The seek bar runs under the video, left of the mute button and the volume bar.
  const int seek_width = video.right - video.left - 120;
  const int bar_y = video.bottom + 7 + 6;
  SetForegroundWindow(player.main());
  // A busy machine can lose a click; it is made again, since a second seek to one place is
  // harmless.
  const auto seek_shows = [&](int x, COLORREF colour) {
    return WaitUntil(
        [&] {
          ovix::test::Click(OnScreen(player, x, bar_y));
          return Shows(player, colour, std::chrono::seconds(2));
        },
        kPrompt);
  };
  EXPECT_TRUE(seek_shows(video.left + 7 + seek_width * 8 / 10, kRed));

  ovix::test::PressKeys({VK_SPACE});
  PumpFor(std::chrono::milliseconds(500));
  EXPECT_TRUE(seek_shows(video.left + 7 + seek_width / 10, kBlue));
  // The seek left it paused: silent until Space plays on.
  EXPECT_TRUE(WaitUntil([] { return ovix::test::RecentSound(1s).rms < 100; }));
  PumpFor(std::chrono::milliseconds(1500));
  EXPECT_LT(ovix::test::RecentSound(1s).rms, 100);
  ovix::test::PressKeys({VK_SPACE});
  EXPECT_TRUE(WaitUntil([] { return ovix::test::RecentSound(1s).rms > 500; }));
}

TEST(PlayerProgramTest, NextButtonPlaysTheNextItem) {
  const Player player(Quoted(FixturePath(L"long_blue.avi")) + L" " +
                      Quoted(FixturePath(L"red.avi")));
  ASSERT_TRUE(player.found());
  ASSERT_TRUE(Shows(player, kBlue));
  RECT client{};
  GetClientRect(player.main(), &client);
  const RECT video = VideoRect(player);
  // Play (40), stop (24), a gap of 3, previous (24), then next.
  const POINT next = OnScreen(player, video.left + 5 + 40 + 24 + 3 + 24 + 12, client.bottom - 26);
  ovix::test::Click(next);
  EXPECT_TRUE(Shows(player, kRed, kPrompt));
}

TEST(PlayerProgramTest, PlaceAndVolumeSurviveARestart) {
  // The playlist an earlier test's player left would set the item's index.
  const std::wstring saved_playlist = ovix::base::ProgramFolder() + L"playlist.cfg";
  DeleteFileW(saved_playlist.c_str());
  std::optional<ovix::base::SettingsFile> settings;
  {
    const Player player(Quoted(FixturePath(L"long_blue.avi")));
    ASSERT_TRUE(player.found());
    ASSERT_TRUE(Shows(player, kBlue));
    SetWindowPos(player.main(), nullptr, 100, 50, 800, 450, SWP_NOZORDER);
    ASSERT_TRUE(WaitUntil([&] { return VideoSize(player).cx > 0; }));
    const RECT video = VideoRect(player);
    // The volume bar's left end, right of the mute button.
    SetForegroundWindow(player.main());
    ovix::test::Click(OnScreen(player, video.right - 2 - 70 - 5 + 1, video.bottom + 7 + 6));
    PumpFor(std::chrono::milliseconds(500));
    settings = SettingsSavedAtClose(player);
  }
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->GetString("Player", "Position"), "100,50,800,450");
  EXPECT_LE(settings->GetInt("Player", "Volume", -1), 5);
  EXPECT_EQ(settings->GetInt("ChannelList", "PlayItemIndex", -2), 0);

  const Player again(L"");
  ASSERT_TRUE(again.found());
  RECT place{};
  GetWindowRect(again.main(), &place);
  EXPECT_EQ(place.left, 100);
  EXPECT_EQ(place.top, 50);
  EXPECT_EQ(place.right - place.left, 800);
  EXPECT_EQ(place.bottom - place.top, 450);
}

TEST(PlayerProgramTest, ALongCommandLinePlaysAtStartAndWhenHandedOver) {
  // Fields too long for an item are dropped, not cut into the fields that follow.
  const std::wstring padding = L" display:{" + std::wstring(3000, L'x') + L"}";
  const Player player(Quoted(FixturePath(L"long_blue.avi")) + padding);
  ASSERT_TRUE(player.found());
  ASSERT_TRUE(Shows(player, kBlue, kPrompt));

  const ovix::test::Process second(ovix::base::ProgramFolder() + L"Ovix.exe",
                                   Quoted(FixturePath(L"red.avi")) + padding);
  EXPECT_EQ(second.WaitForExit(), 0u);
  EXPECT_TRUE(Shows(player, kRed, kPrompt));
  EXPECT_TRUE(player.process().running());
}

// An item whose path is too long to open fails as itself, once the second start has its answer,
// and what plays goes on.
TEST(PlayerProgramTest, AHandedOverItemTooLongToOpenFailsAsItselfAndLeavesThePlayingOne) {
  const std::wstring saved_playlist = ovix::base::ProgramFolder() + L"playlist.cfg";
  DeleteFileW(saved_playlist.c_str());
  {
    const Player player(Quoted(FixturePath(L"long_clip.avi")));
    ASSERT_TRUE(player.found());
    ASSERT_TRUE(WaitUntil([&] { return player.PictureMoves(); }));
    const ovix::test::Process second(ovix::base::ProgramFolder() + L"Ovix.exe",
                                     L"C:\\" + std::wstring(1100, L'x') + L"\\a.avi");
    EXPECT_EQ(second.WaitForExit(), 0u);
    // The dialog shows only after the sender has gone on.
    const HWND dialog = FailureDialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(player.PictureMoves());
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }));
    EXPECT_TRUE(player.PictureMoves());
    PostMessageW(player.main(), WM_CLOSE, 0, 0);
    ASSERT_EQ(player.process().WaitForExit(), 0u);
  }
  ovix::base::SettingsStore playlist;
  ASSERT_TRUE(playlist.Load(saved_playlist));
  EXPECT_EQ(playlist.GetString(L"PlayList", L"PlayItemFailed0"), L"0");
  EXPECT_EQ(playlist.GetString(L"PlayList", L"PlayItemFailed1"), L"1");
  EXPECT_EQ(playlist.GetString(L"PlayList", L"PlayItemUrl1").size(), 1100u + 9);
}

// The command line that another program leaves under the product's key.
void LeaveRegistryCommandLine(const std::wstring& line) {
  const auto key =
      ovix::base::RegistryKey::Create(HKEY_LOCAL_MACHINE, ovix::base::kOvixRegistryKey);
  ASSERT_TRUE(key.WriteString(L"CommandLine", line));
}

TEST(PlayerProgramTest, PlaysTheCommandLineLeftInTheRegistryAtStartAndWhenHandedOver) {
  LeaveRegistryCommandLine(Quoted(FixturePath(L"long_blue.avi")));
  const Player player(L"registry clear play");
  ASSERT_TRUE(player.found());
  EXPECT_TRUE(Shows(player, kBlue, kPrompt));

  // Another program's next line, handed over by a second start; the value stays for its writer.
  LeaveRegistryCommandLine(Quoted(FixturePath(L"red.avi")));
  const ovix::test::Process second(ovix::base::ProgramFolder() + L"Ovix.exe", L"registry play");
  EXPECT_EQ(second.WaitForExit(), 0u);
  EXPECT_TRUE(Shows(player, kRed, kPrompt));
  EXPECT_EQ(ovix::base::RegistryKey::Open(HKEY_LOCAL_MACHINE, ovix::base::kOvixRegistryKey)
                .ReadString(L"CommandLine"),
            Quoted(FixturePath(L"red.avi")));
}

TEST(PlayerProgramTest, EndsWithoutAWindowWhenItsLiveUpdateControlIsMissing) {
  const std::wstring fennick = ovix::base::ProgramFolder() + L"Taldrop\\Fennick.dll";
  ASSERT_TRUE(MoveFileW(fennick.c_str(), (fennick + L".away").c_str()));
  const ovix::test::Process player(ovix::base::ProgramFolder() + L"Ovix.exe",
                                   Quoted(FixturePath(L"red.avi")));
  EXPECT_EQ(player.WaitForExit(), 0u);
  EXPECT_EQ(FindWindowW(kMainClass, nullptr), nullptr);
  EXPECT_TRUE(MoveFileW((fennick + L".away").c_str(), fennick.c_str()));
}

// The video window's two player windows: the picture's, then the loading animation's.
std::pair<HWND, HWND> PlayerWindows(const Player& player) {
  const HWND video = FindWindowExW(player.main(), nullptr, kVideoClass, nullptr);
  const HWND picture = FindWindowExW(video, nullptr, L"AtlAxWin71", nullptr);
  return {picture, picture ? FindWindowExW(video, picture, L"AtlAxWin71", nullptr) : nullptr};
}

TEST(PlayerProgramTest, PlaysAFileFromASlowServer) {
  ovix::test::HttpServer server;
  // The file takes several seconds to arrive; the picture's index stands at its end.
  server.Route("/red.avi", {.body = ovix::test::ReadWholeFile(FixturePath(L"red.avi")),
                            .bytes_per_second = 4'000'000});
  const Player player(server.Url(L"/red.avi"));
  ASSERT_TRUE(player.found());
  EXPECT_TRUE(Shows(player, kRed, kPrompt));
  // Once the item plays the loading animation has gone.
  const auto [picture, loading] = PlayerWindows(player);
  ASSERT_TRUE(picture && loading);
  EXPECT_TRUE(IsWindowVisible(picture));
  EXPECT_FALSE(IsWindowVisible(loading));
}

TEST(PlayerProgramTest, ALoadingAnimationStandsInWhileAnItemOpens) {
  ovix::test::HttpServer server;
  server.Route("/stalled.avi", {.body = ovix::test::ReadWholeFile(FixturePath(L"red.avi")),
                                .bytes_per_second = 100});
  const Player player(server.Url(L"/stalled.avi"));
  ASSERT_TRUE(player.found());
  ASSERT_TRUE(WaitUntil([&] { return PlayerWindows(player).second != nullptr; }));
  const auto [picture, loading] = PlayerWindows(player);
  EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(loading) && !IsWindowVisible(picture); }));
  EXPECT_TRUE(WaitUntil([&] { return player.PictureMoves(); }));

  // A local item in its place: the animation goes and the picture shows.
  const ovix::test::Process second(ovix::base::ProgramFolder() + L"Ovix.exe",
                                   Quoted(FixturePath(L"red.avi")));
  EXPECT_EQ(second.WaitForExit(), 0u);
  EXPECT_TRUE(Shows(player, kRed, kPrompt));
  EXPECT_FALSE(IsWindowVisible(loading));
}

TEST(PlayerProgramTest, ARadioItemCannotBePaused) {
  const std::wstring settings_path = ovix::base::ProgramFolder() + L"Ovix.cfg";
  ovix::base::SettingsFile settings;
  settings.SetString("RecentFile", "File0Url", ovix::base::ToNarrow(FixturePath(L"clip.avi")));
  settings.SetString("RecentFile", "File0Name", "Radio");
  settings.SetString("RecentFile", "File0From", "6");
  ASSERT_TRUE(settings.Save(settings_path));
  const Player player(L"");
  ASSERT_TRUE(player.found());
  PostMessageW(player.main(), WM_COMMAND, 10000, 0);
  ASSERT_TRUE(WaitUntil([&] { return player.PictureMoves(); }));

  PressSpaceOnThePicture(player);
  PumpFor(std::chrono::milliseconds(1000));
  EXPECT_TRUE(player.PictureMoves());
  DeleteFileW(settings_path.c_str());
}

TEST(PlayerProgramTest, ClosingWhileAnItemStillOpensEndsPromptlyAfterSaving) {
  ovix::test::HttpServer server;
  server.Route("/stalled.avi", {.body = ovix::test::ReadWholeFile(FixturePath(L"red.avi")),
                                .bytes_per_second = 100});
  const std::wstring settings_path = ovix::base::ProgramFolder() + L"Ovix.cfg";
  DeleteFileW(settings_path.c_str());
  const Player player(server.Url(L"/stalled.avi"));
  ASSERT_TRUE(player.found());
  PumpFor(std::chrono::milliseconds(1000));
  PostMessageW(player.main(), WM_CLOSE, 0, 0);
  EXPECT_EQ(player.process().WaitForExit(std::chrono::seconds(10)), 0u);
  ovix::base::SettingsFile settings;
  EXPECT_TRUE(settings.Load(settings_path));
  EXPECT_EQ(settings.GetInt("Player", "Volume", -1), 70);
}

// Where the data center sends what the run before kept; no host sends nothing.
void SetHub(const std::wstring& host, uint16_t port) {
  const std::wstring settings = ovix::base::ProgramFolder() + L"Hubrin.ini";
  WritePrivateProfileStringW(L"data_center_hub", L"hub_host", host.c_str(), settings.c_str());
  WritePrivateProfileStringW(L"data_center_hub", L"hub_port", std::to_wstring(port).c_str(),
                             settings.c_str());
}

TEST(PlayerProgramTest, ReportsItsStartPlayAndExitToTheDataCenter) {
  constexpr wchar_t kKey[] = L"SOFTWARE\\Quillon Network\\Ovix";
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  const DWORD install_from = 5;
  RegSetValueExW(key, L"InstallFrom", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&install_from),
                 sizeof(install_from));
  const auto started = std::time(nullptr);
  {
    const std::wstring clip = FixturePath(L"long_blue.avi");
    const Player player(Quoted(clip) + L" cid:C0FFEE display:{Blue film} openfrom:3");
    ASSERT_TRUE(player.found());
    ASSERT_TRUE(Shows(player, kBlue));
    PumpFor(std::chrono::milliseconds(2000));
    PostMessageW(player.main(), WM_CLOSE, 0, 0);
    ASSERT_EQ(player.process().WaitForExit(), 0u);

    const std::string saved = LatestSavedValues();
    // Playback started within seconds of the play event, and played on until the close at exit.
    const auto open_time = SavedValue(saved, 8009);
    ASSERT_TRUE(open_time) << saved;
    EXPECT_LE(std::stoi(*open_time), 10);
    const auto play_time = SavedValue(saved, 8004);
    ASSERT_TRUE(play_time) << saved;
    EXPECT_GE(std::stoi(*play_time), 2);
    const auto close_time = SavedValue(saved, 8006);
    ASSERT_TRUE(close_time) << saved;
    EXPECT_GE(std::stoll(*close_time), started);
    EXPECT_TRUE(SavedValue(saved, 8001)) << saved;
    EXPECT_EQ(SavedValue(saved, 8002), "2") << saved;
    EXPECT_TRUE(SavedValue(saved, 8003)) << saved;
    const auto exit_time = SavedValue(saved, 8007);
    ASSERT_TRUE(exit_time) << saved;
    EXPECT_GE(std::stoll(*exit_time), std::stoll(*close_time));
    EXPECT_EQ(SavedValue(saved, 8008), "0") << saved;
    EXPECT_EQ(SavedValue(saved, 8010), "3") << saved;
    EXPECT_EQ(SavedValue(saved, 8011), "5") << saved;
    EXPECT_EQ(SavedValue(saved, 8700), ovix::base::ToNarrow(clip)) << saved;
    EXPECT_EQ(SavedValue(saved, 8701), "C0FFEE") << saved;
    EXPECT_EQ(SavedValue(saved, 8705), "Blue film") << saved;
  }
  // The install origin is reported once.
  EXPECT_EQ(RegQueryValueExW(key, L"InstallFrom", nullptr, nullptr, nullptr, nullptr),
            ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);

  // The next start, without a command line, delivers them to the hub.
  const ovix::test::RecordingServer hub;
  SetHub(L"127.0.0.1", hub.port());
  {
    const Player player(L"");
    ASSERT_TRUE(player.found());
    PostMessageW(player.main(), WM_CLOSE, 0, 0);
    ASSERT_EQ(player.process().WaitForExit(), 0u);
  }
  SetHub(L"", 0);
  const std::vector<std::string> received = hub.WaitForReceived(1);
  ASSERT_EQ(received.size(), 1u);
  // Each value as its key, then its length or its 32 bits, little-endian.
  EXPECT_NE(received[0].find("\xFD\x21\x06\0C0FFEE"s), std::string::npos);
  EXPECT_NE(received[0].find("\x01\x22\x09\0Blue film"s), std::string::npos);
  EXPECT_NE(received[0].find("\x4A\x1F\x03\0\0\0"s), std::string::npos);
  EXPECT_NE(received[0].find("\x4B\x1F\x05\0\0\0"s), std::string::npos);
  EXPECT_EQ(SavedValue(LatestSavedValues(), 8002), "1");
}

// The next failure dialog shows, counts down and closes itself, which moves on to the next item.
bool FailureCountsDown() {
  const HWND dialog = FailureDialog();
  return dialog && WaitUntil([&] { return !IsWindow(dialog); });
}

TEST(PlayerProgramTest, ReportsFailedOpensAndMissingCodecsToTheDataCenter) {
  {
    const Player player(Quoted(L"C:\\nowhere\\missing.avi") + L" " +
                        Quoted(FixturePath(L"unknown_codec.avi")));
    ASSERT_TRUE(player.found());
    ASSERT_TRUE(FailureCountsDown());
    ASSERT_TRUE(FailureCountsDown());
    PostMessageW(player.main(), WM_CLOSE, 0, 0);
    ASSERT_EQ(player.process().WaitForExit(), 0u);
  }
  const std::string saved = LatestSavedValues();
  const std::vector<std::string> expected = {
      ovix::base::ToNarrow(L"Play failed: 该文件不存在，请确保文件路径正确或是否已被删除。"),
      "Miss codec: unknown",
      // With no codec server the codec cannot be had, so the open fails as unplayable.
      ovix::base::ToNarrow(L"Play failed: 播放媒体文件失败。"),
  };
  EXPECT_EQ(SavedValues(saved, 8702), expected) << saved;
}

}  // namespace
