// The player's online items and its codec road, seen from outside: the real program, its download
// control and the download service, against servers on the loopback address.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/base/data_folder.h"
#include "common/base/encoding.h"
#include "common/base/file.h"
#include "common/base/hash.h"
#include "common/base/module.h"
#include "common/base/registry.h"
#include "common/base/settings_store.h"
#include "common/base/text.h"
#include "player/tests/running_player.h"
#include "tests/support/files.h"
#include "tests/support/http_server.h"
#include "tests/support/input.h"
#include "tests/support/pixels.h"
#include "tests/support/process.h"
#include "tests/support/tcp.h"
#include "tests/support/wait.h"

namespace {

using namespace ovix::player::test;
using namespace std::chrono_literals;
using ovix::test::FixturePath;
using ovix::test::PumpFor;
using ovix::test::WaitUntil;

constexpr wchar_t kTitle[] = L"Morvane Lumo";
// The menu's mini-mode command.
constexpr WPARAM kMiniModeCommand = 40109;

// A message box of the player that shows `text`, or null.
HWND FindMessageBox(const std::wstring& text) {
  for (HWND dialog = FindWindowExW(nullptr, nullptr, L"#32770", kTitle); dialog;
       dialog = FindWindowExW(nullptr, dialog, L"#32770", kTitle)) {
    for (HWND child = FindWindowExW(dialog, nullptr, L"Static", nullptr); child;
         child = FindWindowExW(dialog, child, L"Static", nullptr)) {
      wchar_t shown[512] = {};
      GetWindowTextW(child, shown, 512);
      if (text == shown) return dialog;
    }
  }
  return nullptr;
}

// The failure dialog's text for `reason`.
std::wstring Failure(const std::wstring& reason) {
  return std::wstring(kTitle) + L" 无法播放该文件，" + reason;
}

HWND WaitForMessageBox(const std::wstring& text, std::chrono::milliseconds deadline = 60s) {
  HWND dialog = nullptr;
  if (!WaitUntil([&] { return (dialog = FindMessageBox(text)) != nullptr; }, deadline))
    return nullptr;
  return dialog;
}

struct Row {
  std::wstring name;
  std::wstring url;
  int kind;
};

// The playlist that the next start finds, whose first row "restart" plays.
void SavePlaylist(const std::vector<Row>& rows) {
  ovix::base::SettingsStore playlist;
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::wstring n = std::to_wstring(i);
    playlist.SetString(L"PlayList", L"PlayItemName" + n, rows[i].name);
    playlist.SetString(L"PlayList", L"PlayItemUrl" + n, rows[i].url);
    playlist.SetString(L"PlayList", L"PlayItemProp" + n, L"-0-" + std::to_wstring(rows[i].kind));
  }
  playlist.SetString(L"PlayList", L"PlayItemCount", std::to_wstring(rows.size()));
  playlist.SetString(L"PlayList", L"PlayItemLast", L"0");
  ASSERT_TRUE(playlist.Save(ovix::base::ProgramFolder() + L"playlist.cfg"));
  ovix::base::SettingsFile settings;
  settings.Load(ovix::base::ProgramFolder() + L"Ovix.cfg");
  settings.SetString("ChannelList", "PlayItemIndex", "0");
  ASSERT_TRUE(settings.Save(ovix::base::ProgramFolder() + L"Ovix.cfg"));
}

// Where the buffered part of the seek bar ends, as a share of its width.
double BufferedEnd(const Player& player) {
  constexpr COLORREF kBuffered = RGB(0x66, 0x83, 0xad);
  HWND video = FindWindowExW(player.main(), nullptr, kVideoClass, nullptr);
  RECT rect{};
  GetWindowRect(video, &rect);
  MapWindowPoints(nullptr, player.main(), reinterpret_cast<POINT*>(&rect), 2);
  const ovix::test::Pixels pixels = ovix::test::Capture(player.main());
  // The seek bar runs under the video, left of the mute button and the volume bar.
  const int width = rect.right - rect.left - 120;
  int end = 0;
  for (int x = 0; x < width; ++x) {
    const COLORREF pixel = pixels.At(rect.left + 7 + x, rect.bottom + 7 + 6);
    if (std::abs(GetRValue(pixel) - GetRValue(kBuffered)) < 8 &&
        std::abs(GetBValue(pixel) - GetBValue(kBuffered)) < 8)
      end = x + 1;
  }
  return width > 0 ? double(end) / width : 0;
}

TEST(PlayerDownloadTest, PlaysACatalogueItemThroughTheDownloadControl) {
  ovix::test::HttpServer server;
  const std::string film = ovix::test::ReadWholeFile(FixturePath(L"long_tone.wav"));
  // The download takes two thirds of the playing time.
  server.Route("/film.wav", {.body = film, .ranges = true, .bytes_per_second = film.size() / 20});
  server.Route("/next.wav", {.body = film});
  SavePlaylist(
      {{L"Tone film", server.Url(L"/film.wav"), 1}, {L"Next film", server.Url(L"/next.wav"), 1}});
  const Player player(L"restart");
  ASSERT_TRUE(player.found());

  // The buffered part of the bar grows with the download, ahead of the position.
  double early = 0;
  ASSERT_TRUE(WaitUntil([&] { return (early = BufferedEnd(player)) > 0.02; }));
  EXPECT_LT(early, 0.8);
  ovix::test::SaveScreenshot(L"player_catalogue_buffering");
  EXPECT_TRUE(WaitUntil([&] { return BufferedEnd(player) > 0.95; }));
  ovix::test::SaveScreenshot(L"player_catalogue_buffered");

  // One download, and the next video's ahead of its turn; what else reached the server are ranges
  // that the player wanted before the download got there, asked by the download control.
  int downloads = 0;
  bool next_ahead = false;
  for (const auto& request : server.requests()) {
    if (request.path() == "/next.wav") {
      next_ahead = true;
      continue;
    }
    EXPECT_EQ(request.path(), "/film.wav");
    const std::string range = request.Header("range");
    if (range.empty()) {
      ++downloads;
    } else {
      EXPECT_FALSE(range.ends_with("-")) << range;
    }
  }
  EXPECT_EQ(downloads, 1);
  EXPECT_TRUE(next_ahead);
  // Both whole files stay in the cache.
  EXPECT_TRUE(WaitUntil([&] {
    const auto cached = ovix::base::ListFolder(ovix::base::DataRootFolder() + L"kiv\\");
    return cached.size() == 2 &&
           std::ranges::all_of(cached, [&](const auto& file) { return file.size == film.size(); });
  }));
  EXPECT_TRUE(player.process().running());
  PostMessageW(player.main(), WM_CLOSE, 0, 0);
  EXPECT_EQ(player.process().WaitForExit(), 0u);
}

TEST(PlayerDownloadTest, ADeadAddressShowsWhyTheDownloadFailed) {
  SavePlaylist(
      {{L"Gone", L"http://127.0.0.1:" + std::to_wstring(ovix::test::ClosedPort()) + L"/film.avi",
        1}});
  const Player player(L"restart");
  ASSERT_TRUE(player.found());
  const HWND dialog = WaitForMessageBox(Failure(L"下载失败（无法连接到服务器）。"));
  ASSERT_TRUE(dialog);
  ovix::test::SaveScreenshot(L"player_download_failed");
  PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  PostMessageW(player.main(), WM_CLOSE, 0, 0);
  EXPECT_EQ(player.process().WaitForExit(), 0u);
}

TEST(PlayerDownloadTest, AnItemClosedWhileItsDownloadStartsFailsSilently) {
  ovix::test::HttpServer server;
  server.Route("/late.avi", {.status = 404, .delay = 4000ms});
  SavePlaylist({{L"Late", server.Url(L"/late.avi"), 1}});
  const Player player(L"restart");
  ASSERT_TRUE(player.found());
  ASSERT_TRUE(WaitUntil([&] { return !server.requests().empty(); }));
  // The stop button, right of the play button, while the download control still waits.
  RECT client{};
  GetClientRect(player.main(), &client);
  HWND video = FindWindowExW(player.main(), nullptr, kVideoClass, nullptr);
  RECT rect{};
  GetWindowRect(video, &rect);
  MapWindowPoints(nullptr, player.main(), reinterpret_cast<POINT*>(&rect), 2);
  POINT stop{rect.left + 5 + 40 + 12, client.bottom - 26};
  ClientToScreen(player.main(), &stop);
  SetForegroundWindow(player.main());
  ovix::test::Click(stop);
  PumpFor(6000ms);
  EXPECT_FALSE(FindWindowW(L"#32770", kTitle)) << "the late failure is not shown";
  EXPECT_TRUE(player.process().running());
  PostMessageW(player.main(), WM_CLOSE, 0, 0);
  EXPECT_EQ(player.process().WaitForExit(), 0u);
}

// A codec server with the test installer, and the player opening a film whose picture no decoder
// of this machine takes.
class CodecRoadTest : public testing::Test {
 protected:
  CodecRoadTest() {
    server_.Route("/vcodec.ini", {.body = "[version]\r\nds=5\r\n"});
    ovix::base::RegistryKey::Create(HKEY_LOCAL_MACHINE, ovix::base::kOvixRegistryKey)
        .DeleteValue(L"version_ds");
    DeleteFileW(ran_.c_str());
  }

  // Serves `served` as the installer while Services.ini vouches for `vouched`.
  void Serve(const std::string& served, const std::string& vouched, uint64_t bytes_per_second) {
    server_.Route("/ds_codec1.0.exe", {.body = served, .bytes_per_second = bytes_per_second});
    ovix::test::WriteWholeFile(
        ovix::base::ProgramFolder() + L"Services.ini",
        "[Services]\r\nCodecHost=127.0.0.1:" + std::to_string(server_.port()) +
            "\r\n[Installers]\r\nds_codec1.0.exe=" +
            ovix::base::ToHex(ovix::base::Hash(ovix::base::HashAlgorithm::kSha256,
                                               ovix::base::AsBytes(vouched))) +
            "\r\n");
  }

  bool InstallerAsked() const {
    const auto requests = server_.requests();
    return std::ranges::any_of(requests,
                               [](const auto& r) { return r.path() == "/ds_codec1.0.exe"; });
  }

  // Answers the player's question.
  void Answer(const Player& player, int button) {
    const HWND question = WaitForMessageBox(kQuestion);
    ASSERT_TRUE(question);
    ASSERT_TRUE(player.process().running());
    PostMessageW(question, WM_COMMAND, button, 0);
  }

  // The instance that an installed codec starts plays the same row, and with the codec now
  // current it asks nothing.
  static void CloseRestartedPlayer() {
    HWND again = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (again = FindWindowW(kMainClass, kTitle)) != nullptr; }));
    const HWND failed = WaitForMessageBox(Failure(L"播放媒体文件失败。"));
    EXPECT_TRUE(failed);
    EXPECT_FALSE(FindMessageBox(kQuestion));
    DWORD process_id = 0;
    GetWindowThreadProcessId(again, &process_id);
    const ovix::base::UniqueHandle restarted(OpenProcess(SYNCHRONIZE, FALSE, process_id));
    if (failed) PostMessageW(failed, WM_COMMAND, IDOK, 0);
    PostMessageW(again, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForSingleObject(restarted.get(), 30000), WAIT_OBJECT_0);
  }

  static constexpr wchar_t kQuestion[] =
      L"检测到缺少播放该影片所需的解码器，是否下载安装这些解码器？";
  ovix::test::HttpServer server_;
  const std::string installer_ = ovix::test::ReadWholeFile(FixturePath(L"codec_installer.exe"));
  const std::wstring film_ = Quoted(FixturePath(L"unknown_codec.avi"));
  const std::wstring ran_ = ovix::base::DataRootFolder() + L"updates\\codecs\\ds_codec1.0.exe.ran";
};

TEST_F(CodecRoadTest, DownloadsChecksAndInstallsTheCodecThenStartsAfresh) {
  Serve(installer_, installer_, 400'000);
  const Player player(film_);
  ASSERT_TRUE(player.found());
  const HWND question = WaitForMessageBox(kQuestion);
  ASSERT_TRUE(question);
  ovix::test::SaveScreenshot(L"player_codec_question");
  PostMessageW(question, WM_COMMAND, IDYES, 0);
  // In mini mode the progress shows in the mini window, and the last word comes from there.
  PostMessageW(player.main(), WM_COMMAND, kMiniModeCommand, 0);
  HWND mini = nullptr;
  ASSERT_TRUE(WaitUntil([&] {
    mini = FindWindowW(kMainClass, L"Morvane Lumo (迷你模式)");
    return mini && IsWindowVisible(mini) && !IsWindowVisible(player.main());
  }));
  ASSERT_TRUE(WaitUntil([&] { return InstallerAsked(); }));
  PumpFor(500ms);
  ovix::test::SaveScreenshot(L"player_codec_progress_mini");

  // The installer ran, the item reopened and still missed its codec: the program starts afresh.
  const HWND installed =
      WaitForMessageBox(L"解码器安装完毕，重新启动 Morvane Lumo 正常播放该文件。");
  ASSERT_TRUE(installed);
  EXPECT_EQ(GetWindow(installed, GW_OWNER), mini);
  ovix::test::SaveScreenshot(L"player_codec_installed");
  EXPECT_EQ(ovix::base::FromUtf8(ovix::test::ReadWholeFile(ran_)),
            L"\"" + ran_.substr(0, ran_.size() - 4) + L"\"");
  PostMessageW(installed, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(player.process().WaitForExit(), 0u);
  CloseRestartedPlayer();
}

TEST_F(CodecRoadTest, AKilledDownloadLeavesNoInstallerAndStartsAfresh) {
  // About twenty seconds of download.
  Serve(installer_, installer_, installer_.size() / 20);
  const std::wstring part = ran_.substr(0, ran_.size() - 4) + L".wxq";
  {
    const Player player(film_);
    ASSERT_TRUE(player.found());
    Answer(player, IDYES);
    ASSERT_TRUE(WaitUntil([&] { return ovix::base::FileSize(part).value_or(0) > 0; }));
    player.process().Kill();
  }
  PumpFor(3000ms);
  EXPECT_FALSE(ovix::base::FileExists(ran_));

  // The next start asks again, fetches the installer from its first byte, checks it and runs it.
  Serve(installer_, installer_, 400'000);
  const size_t asked = server_.requests().size();
  const Player player(film_);
  ASSERT_TRUE(player.found());
  Answer(player, IDYES);
  const HWND installed =
      WaitForMessageBox(L"解码器安装完毕，重新启动 Morvane Lumo 正常播放该文件。");
  ASSERT_TRUE(installed);
  EXPECT_TRUE(ovix::base::FileExists(ran_));
  const auto requests = server_.requests();
  ASSERT_GT(requests.size(), asked);
  for (size_t i = asked; i < requests.size(); ++i) {
    if (requests[i].path() == "/ds_codec1.0.exe") {
      EXPECT_EQ(requests[i].Header("range"), "");
    }
  }
  PostMessageW(installed, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(player.process().WaitForExit(), 0u);
  CloseRestartedPlayer();
}

TEST_F(CodecRoadTest, ADeclinedCodecIsNotDownloaded) {
  Serve(installer_, installer_, 0);
  const Player player(film_);
  ASSERT_TRUE(player.found());
  Answer(player, IDNO);
  const HWND failed = WaitForMessageBox(Failure(L"缺少播放该文件的所需解码器。"));
  ASSERT_TRUE(failed);
  PostMessageW(failed, WM_COMMAND, IDOK, 0);
  EXPECT_FALSE(InstallerAsked());
  PostMessageW(player.main(), WM_CLOSE, 0, 0);
  EXPECT_EQ(player.process().WaitForExit(), 0u);
}

TEST_F(CodecRoadTest, OpeningAnotherItemCancelsTheDownload) {
  Serve(installer_, installer_, 20'000);
  const Player player(film_);
  ASSERT_TRUE(player.found());
  Answer(player, IDYES);
  ASSERT_TRUE(WaitUntil([&] { return InstallerAsked(); }));
  PumpFor(1500ms);
  ovix::test::SaveScreenshot(L"player_codec_progress");
  const ovix::test::Process second(ovix::base::ProgramFolder() + L"Ovix.exe",
                                   Quoted(FixturePath(L"red.avi")));
  EXPECT_EQ(second.WaitForExit(), 0u);
  ASSERT_TRUE(Shows(player, kRed, kPrompt));
  // Nothing of the cancelled update closes the new item or installs anything.
  PumpFor(3000ms);
  EXPECT_TRUE(Shows(player, kRed, 1s));
  EXPECT_FALSE(ovix::base::FileExists(ran_));
  EXPECT_FALSE(ovix::base::FileExists(ran_.substr(0, ran_.size() - 4)));
  PostMessageW(player.main(), WM_CLOSE, 0, 0);
  EXPECT_EQ(player.process().WaitForExit(), 0u);
}

TEST_F(CodecRoadTest, RunsNoInstallerThatIsTamperedWithOrCannotStart) {
  struct Case {
    const char* what;
    std::string served;
    std::string vouched;
    // What the user sees: nothing for a tampered installer, which is taken for no codec at all.
    const wchar_t* failure;
  };
  const Case cases[] = {
      {"tampered with", installer_ + "tail", installer_, nullptr},
      {"cannot be started", "MZ but no program", "MZ but no program",
       L"缺少播放该文件的所需解码器。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Serve(c.served, c.vouched, 0);
    const Player player(film_);
    ASSERT_TRUE(player.found());
    Answer(player, IDYES);
    ASSERT_TRUE(WaitUntil([&] { return InstallerAsked(); }));
    if (c.failure) {
      const HWND failed = WaitForMessageBox(Failure(c.failure));
      ASSERT_TRUE(failed);
      PostMessageW(failed, WM_COMMAND, IDOK, 0);
    } else {
      PumpFor(5000ms);
    }
    EXPECT_FALSE(FindMessageBox(L"解码器安装完毕，重新启动 Morvane Lumo 正常播放该文件。"));
    EXPECT_FALSE(ovix::base::FileExists(ran_));
    EXPECT_TRUE(player.process().running()) << "no restart";
    PostMessageW(player.main(), WM_CLOSE, 0, 0);
    EXPECT_EQ(player.process().WaitForExit(), 0u);
  }
}

}  // namespace
