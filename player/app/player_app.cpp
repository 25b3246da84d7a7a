#include "player/app/player_app.h"

#include <new>

#include "common/base/handle.h"
#include "common/base/module.h"
#include "common/base/path.h"
#include "common/base/text.h"
#include "common/interfaces/marlet_exports.h"
#include "player/app/bug_report.h"
#include "player/app/debug_log.h"
#include "player/app/live_update.h"
#include "player/app/marlet_exports.h"
#include "player/app/real_player.h"
#include "player/playback/player_events.h"
#include "player/res/resource_ids.h"
#include "player/window/channel_panel.h"
#include "player/window/dialogs.h"
#include "player/window/mini_window.h"
#include "player/window/snapping.h"
#include "player/window/split_window.h"
#include "player/window/video_window.h"

// Start-up, the message loop and shutdown.
namespace ovix::player {

PlayerApp::PlayerApp() = default;

PlayerApp::~PlayerApp() {
  UninitApplication();
  Destroy();
}

bool PlayerApp::InitApplication(const char* command_line) {
  DebugLog("OVIX: Start application, command line = %s", command_line ? command_line : "");

  // A running instance takes the command line over, unless its windows are hidden: then it is
  // closing, and this start goes on. One whose mini window could not be made is found by its main
  // window alone.
  HWND running_main = nullptr;
  HWND running_mini = nullptr;
  for (HWND found = FindWindowExW(nullptr, nullptr, kMainClass, nullptr); found;
       found = FindWindowExW(nullptr, found, kMainClass, nullptr)) {
    const std::wstring title = ui::WindowText(found);
    if (title.find(kMiniTitle) != std::wstring::npos)
      running_mini = found;
    else if (title.find(kTitle) != std::wstring::npos)
      running_main = found;
  }
  if (running_main) {
    if (IsWindowVisible(running_main) || (running_mini && IsWindowVisible(running_mini))) {
      DebugLog("OVIX: pre-instance exists, send command and exit.");
      CommandLineHandover(running_main, command_line ? command_line : "", false);
      // In mini mode the mini window comes to the front.
      HWND shown = IsWindowVisible(running_main) ? running_main : running_mini;
      ui::BringWindowToFront(shown);
      return false;
    }
    DebugLog("OVIX: Pre-instance is closing, continue run.");
  }

  const std::wstring program = base::ModulePath(nullptr);
  if (program.empty()) {
    DebugLog("OVIX: GetModuleFileName failed.");
    return false;
  }
  const std::wstring folder(base::FolderOf(program));
  SetCurrentDirectoryW(folder.c_str());
  try {
    saved_command_line_ = command_line ? command_line : "";
  } catch (const std::bad_alloc&) {
    DebugLog("OVIX: Save command line failed, out of memory");
    return false;
  }

  DebugLog("OVIX: Create Fennick.");
  fennick_ = CreateFennick(folder);
  if (!fennick_) {
    DebugLog("OVIX: Create live update component failed.");
    return false;
  }
  DebugLog("OVIX: Initialize Fennick.");
  if (!InitFennick(*fennick_, base::ModulePath(nullptr))) {
    DebugLog("OVIX: Initialize live update return FALSE, exit application");
    return false;
  }

  DebugLog("OVIX: marlet_init start.");
  marlet_init();
  DebugLog("OVIX: marlet_init completed.");
  marlet_started_ = true;
  marlet_ = std::make_unique<MarletExports>([this] { return panel_ && panel_->ready(); });
  statistics_ = std::make_unique<Statistics>(*marlet_);
  statistics_->Start(ProgramBuild(base::ModulePath(nullptr)),
                     command_line && *command_line ? 2 : 1);
  ReportInstallSource();
  real_player_version_ = GetRealPlayerVersion();
  DebugLog("OVIX: RealPlayer version is 0x%08x", unsigned(real_player_version_));

  skin_folder_ = folder + L"Skin\\";
  skin_windows::SetPrimarySkinWindow(this);
  skin_windows::SetSnapDistance(kSnapDistance);
  if (!CreateSkinWindow(skin_folder_, nullptr, true, true, true)) {
    DebugLog("OVIX: Create main window failed.");
    return false;
  }
  if (!LoadMainSkin(skin_folder_)) {
    DebugLog("OVIX: load skin failed.");
    return false;
  }
  SetCaption(kTitle);
  SetIcons(big_icon_, small_icon_);
  SetTimer(window(), kTickTimer, kTickPeriodMs, nullptr);
  if (!CreateControls()) {
    DebugLog("OVIX: create skin controls failed.");
    return false;
  }

  video_ = std::make_unique<VideoWindow>();
  if (!video_->CreateVideoWindow(window())) {
    DebugLog("OVIX: create video window failed.");
    return false;
  }
  panel_ = std::make_unique<ChannelPanel>(*this);
  if (panel_->CreateSkinWindow(skin_folder_, this, true, false, false)) {
    panel_->SetCaption(L"在线播放");
    const HICON panel_icon = static_cast<HICON>(LoadImageW(
        GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_PANEL), IMAGE_ICON, 16, 16, LR_SHARED));
    panel_->SetIcons(panel_icon, panel_icon);
  }
  EnablePlayButton();
  split_ = std::make_unique<SplitWindow>(*this);
  if (!split_->CreateSplitWindow(window())) {
    DebugLog("OVIX: create split window failed.");
    return false;
  }
  split_->SetPanelSide(panel_left_);
  mini_ = std::make_unique<CMiniWindow>(*this);
  if (mini_->CreateMiniWindow(skin_folder_)) {
    mini_->SetIcons(big_icon_, small_icon_);
    // Its own title from the start, so a second start tells it from the main window.
    mini_->SetCaption(kMiniTitle);
  }
  options_ = std::make_unique<OptionsDialog>(settings_);
  command_line_ = std::make_unique<CommandLine>(
      *marlet_, CommandLine::Sources{.registry_command_line = ReadRegistryCommandLine,
                                     .saved_play_index = [this] {
                                       return settings_.GetInt("ChannelList", "PlayItemIndex", -1);
                                     }});
  settings_path_ = folder + L"Ovix.cfg";
  LoadSettings();

  if (!CreatePlayers()) {
    DebugLog("OVIX: create playes failed.");
    return false;
  }
  UpdatePlayState(PlayState::kReady);
  if (!lyric_window_.CreateLyricWnd(video_->window(), *marlet_)) {
    DebugLog("OVIX: Create lyric component failed.");
    return false;
  }
  content_query_ = std::make_unique<ContentQuery>(
      *marlet_, lyric_window_,
      ContentQuery::Host{.play_state = [this] { return state_; },
                         .singer_found = [this] { UpdateInfoText(); },
                         .lyric_shown = [this] { statistics_->LyricShown(); }});
  if (!content_query_->CreateSeekra(folder)) {
    DebugLog("OVIX: Create seekra component failed.");
    return false;
  }
  if (!CreateKivCtrl()) {
    DebugLog("OVIX: Create KivCtrl component failed.");
    return false;
  }
  // The players hear the stored volume and mute only now that they exist.
  if (menus_.mute_checked())
    SetMute(true);
  else
    ChangeVolume(volume_bar_.GetPos());
  SizePlayersToVideo();
  SetFocus(window());
  return true;
}

// An installer leaves its origin here once; it is reported at the first start and then removed.
void PlayerApp::ReportInstallSource() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kProductKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key) !=
      ERROR_SUCCESS)
    return;
  DWORD value = 0;
  DWORD size = sizeof(value);
  if (RegQueryValueExW(key, L"InstallFrom", nullptr, nullptr, reinterpret_cast<BYTE*>(&value),
                       &size) == ERROR_SUCCESS &&
      size == sizeof(value)) {
    statistics_->InstallFrom(int(value));
    RegDeleteValueW(key, L"InstallFrom");
  }
  RegCloseKey(key);
}

void PlayerApp::UninitApplication() {
  // The update thread calls into Marlet, so it ends before Marlet is released.
  if (codec_update_) codec_update_->CancelCodecUpdate();
  codec_update_.reset();
  kiv_.reset();
  if (content_query_) content_query_->Uninit();
  CloseMedia();
  ReleasePlayers();
  if (panel_) panel_->Destroy();
  if (split_) split_->Destroy();
  if (marlet_started_) {
    statistics_->Exit();
    marlet_release();
    marlet_started_ = false;
  }
}

int PlayerApp::RunMessageLoop() {
  HACCEL accelerators =
      LoadAcceleratorsW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_ACCELERATORS));
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (exit_requested_) break;
    RaiseMainWindowOnClick(message);
    if ((message.hwnd == window() || (mini_ && message.hwnd == mini_->window())) &&
        TranslateAcceleratorW(message.hwnd, accelerators, &message))
      continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}

// A click on one of the other windows brings the main window along to the top.
void PlayerApp::RaiseMainWindowOnClick(const MSG& message) {
  if (message.message == WM_LBUTTONDOWN && message.hwnd != window() &&
      message.hwnd != video_window() &&
      (!mini_ ||
       (message.hwnd != mini_->window() && message.hwnd != mini_->volume_popup().window())))
    BringWindowToTop(window());
}

void PlayerApp::OnMainWindowClose() {
  // In full screen, closing only leaves full screen.
  if (full_screen_) {
    SetFullScreen(false);
    return;
  }
  ExitApplication();
}

void PlayerApp::ExitApplication() {
  ShowWindow(window(), SW_HIDE);
  if (mini_ && mini_->window()) ShowWindow(mini_->window(), SW_HIDE);
  if (panel_->window()) ShowWindow(panel_->window(), SW_HIDE);
  DWORD start = GetTickCount();
  SaveSettings();
  DebugLog("OVIX: Save settings waste time = %d", int(GetTickCount() - start));
  start = GetTickCount();
  if (panel_->ready()) playlist_save();
  DebugLog("OVIX: Save play list waste time = %d", int(GetTickCount() - start));
  // An open that is still under way may not return for a long time: once the settings and the
  // playlist are saved, the process ends at once. The state is read before the close resets it.
  const bool opening =
      state_ == PlayState::kOpening &&
      std::string_view(base::FieldText(current_.url)).find(".rm") == std::string_view::npos;
  start = GetTickCount();
  CloseMedia();
  DebugLog("OVIX: Close media waste time = %d", int(GetTickCount() - start));
  if (opening) {
    DebugLog("OVIX: Opening busy, Force exit process!");
    ExitProcess(0);
  }
  exit_requested_ = true;
  PostQuitMessage(0);
}

}  // namespace ovix::player

namespace {

// The text after the program's own name, as the command line's items are parsed from it.
const char* CommandLineArguments() {
  const char* line = GetCommandLineA();
  if (*line == '"') {
    ++line;
    while (*line && *line != '"') ++line;
    if (*line) ++line;
  } else {
    while (*line && *line != ' ' && *line != '\t') ++line;
  }
  while (*line == ' ' || *line == '\t') ++line;
  return line;
}

}  // namespace

namespace ovix::player {

int RunPlayer() {
  ReadDebugFlag();
  DebugLog("OVIX: Start application.");
  // Serialises start-up across processes while the first instance initialises.
  base::UniqueHandle mutex(OpenMutexW(MUTEX_ALL_ACCESS, FALSE, L"OvixInitialize"));
  if (mutex.get()) {
    const DWORD waited = WaitForSingleObject(mutex.get(), 2000);
    if (waited == WAIT_TIMEOUT || waited == WAIT_ABANDONED) return 0;
  } else {
    mutex.reset(CreateMutexW(nullptr, TRUE, L"OvixInitialize"));
    if (!mutex.get()) return 0;
  }
  if (!InitializeBugReport(CommandLineArguments())) DebugLog("OVIX: InitializeBugReport failed!");
  OleInitialize(nullptr);
  {
    PlayerApp app;
    if (app.InitApplication(CommandLineArguments())) {
      // Later starts go by the window search from here on; the mutex stays owned until exit.
      mutex.reset();
      app.RunMessageLoop();
    }
  }
  DebugLog("OVIX: Exit application.");
  OleUninitialize();
  return 0;
}

}  // namespace ovix::player
