#include "player/app/player_app.h"

#include <commctrl.h>
#include <commdlg.h>
#include <ocidl.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <functional>
#include <iterator>

#include "common/base/content_id.h"
#include "common/base/format.h"
#include "common/base/handle.h"
#include "common/base/module.h"
#include "common/base/text.h"
#include "common/com/bstr.h"
#include "common/com/create.h"
#include "common/com/object.h"
#include "common/interfaces/cantil.h"
#include "common/interfaces/marlet_exports.h"
#include "common/interfaces/tessarn.h"
#include "common/ui/control_host.h"
#include "common/ui/paint.h"
#include "player/app/window_position.h"

namespace ovix::player {
namespace {

constexpr wchar_t kMainClass[] = L"OvixWindowClass";
constexpr wchar_t kTitle[] = L"Morvane Lumo";
constexpr wchar_t kMiniTitle[] = L"Morvane Lumo (迷你模式)";
constexpr wchar_t kPlayerProgId[] = L"Tembrox.OVIX";
constexpr wchar_t kProductKey[] = L"SOFTWARE\\Quillon Network\\Ovix";
constexpr UINT_PTR kTickTimer = 1;
constexpr UINT kTickPeriodMs = 200;
constexpr int kDefaultWidth = 735;
constexpr int kDefaultHeight = 420;
constexpr int kPanelWidth = 250;
constexpr int kMinimumWidth = 560;
constexpr int kMinimumHeight = 300;
constexpr int kFrame = 5;
constexpr int kCaptionHeight = 21;

constexpr UINT kPlayFromStart = 3002;
constexpr UINT kOpenMediaAsync = 3004;
constexpr UINT kProcessCommandLine = 3005;

constexpr COLORREF kCaptionText = RGB(0x32, 0x32, 0x32);
constexpr COLORREF kInfoText = 0xFAC896;
constexpr COLORREF kTimeText = 0xFFFFFF;
constexpr COLORREF kVideoBlack = RGB(0, 0, 0);

enum : DISPID {
  kPlayerMessage = 1,
  kMediaOpened = 2,
  kBuffering = 6,
  kPlayError = 7,
  kPlayStarted = 8,
  kMissCodec = 9,
};

struct ErrorText {
  int code;
  const wchar_t* text;
};
constexpr ErrorText kErrorTexts[] = {
    {1, L"未知错误导致播放失败。"},
    {2, L"该文件不存在，请确保文件路径正确或是否已被删除。"},
    {3, L"无效的媒体文件格式。"},
    {4, L"打开媒体文件失败。"},
    {5, L"播放媒体文件失败。"},
    {6, L"该媒体文件内容已被保护，请确保许可证是否有效。"},
    {7, L"缺少播放该文件的所需解码器。"},
    {8, L"网络无法访问或该文件所在的服务器不可用。"},
    {9, L"创建播放组件失败。"},
    {10, L"渲染媒体文件失败。"},
    {11, L"系统找不到指定的模块，渲染媒体文件失败。"},
    {10001, L"获取媒体地址失败，请确网络是否可用或输入的地址是否正确。"},
};

const wchar_t* PlayErrorText(int code) {
  for (const auto& row : kErrorTexts) {
    if (row.code == code) return row.text;
  }
  return L"未知错误。";
}

bool g_debug_log = false;

void DebugLog(const char* format, ...) {
  if (!g_debug_log) return;
  va_list arguments;
  va_start(arguments, format);
  // Bounded, so that a long url cannot overrun the line.
  char line[1024];
  vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  OutputDebugStringA(line);
}

void ReadDebugFlag() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kProductKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  DWORD value = 0;
  DWORD size = sizeof value;
  DWORD type = 0;
  if (RegQueryValueExW(key, L"Debug", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
          ERROR_SUCCESS &&
      size == sizeof value)
    g_debug_log = value != 0;
  RegCloseKey(key);
}

// The program file's version, "0.0.0.0" without a version block.
std::optional<std::wstring> ProgramVersion(const std::wstring& path) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) return std::nullopt;
  std::string block(size, '\0');
  if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return std::nullopt;
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &length) || !info)
    return std::nullopt;
  return base::Format(L"%d.%d.%d.%d", int(HIWORD(info->dwFileVersionMS)),
                      int(LOWORD(info->dwFileVersionMS)), int(HIWORD(info->dwFileVersionLS)),
                      int(LOWORD(info->dwFileVersionLS)));
}

// Starts the crash reporter. Its module stays loaded for the life of the process.
bool InitializeBugReport(const char* command_line) {
  HMODULE module = LoadLibraryW(L"Tessarn.dll");
  if (!module) return false;
  decltype(&InitBugReport) init = nullptr;
  decltype(&SetBugShowMode) show_mode = nullptr;
  if (!base::BindExport(module, "InitBugReport", init) ||
      !base::BindExport(module, "SetBugShowMode", show_mode))
    return false;
  const std::wstring path = base::ModulePath(nullptr);
  const auto version = ProgramVersion(path);
  if (!version) return false;
  const std::wstring line = base::ToWide(command_line ? command_line : "");
  if (!init(L"OVIX", version->c_str(), path.c_str(), line.c_str())) return false;
  show_mode(0);
  return true;
}

std::wstring FormatTime(int seconds) {
  return base::Format(L"%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

// The last number of the program's file version; 0 without a version block.
int ProgramBuild(const std::wstring& path) {
  const auto version = ProgramVersion(path);
  if (!version) return 0;
  return _wtoi(version->c_str() + version->rfind(L'.') + 1);
}

// Marlet's exports, with the panel guard: the playlist answers only once the channel list exists.
class MarletExports : public MarletBridge {
 public:
  explicit MarletExports(std::function<bool()> panel_ready)
      : panel_ready_(std::move(panel_ready)) {}

  void Log(std::string_view line) override { DebugLog("%.*s", int(line.size()), line.data()); }
  void ClearPlaylist() override {
    if (panel_ready_()) playlist_clear();
  }
  int AddPlaylistItem(std::string_view url, std::string_view prop) override {
    return panel_ready_() ? playlist_add_item(std::string(url).c_str(), std::string(prop).c_str())
                          : -1;
  }
  int AddPlaylistItemByName(std::string_view name, std::string_view url,
                            std::string_view prop) override {
    return panel_ready_()
               ? playlist_add_item_byname(std::string(name).c_str(), std::string(url).c_str(),
                                          std::string(prop).c_str())
               : -1;
  }
  void PlayPlaylistItem(int row) override {
    if (panel_ready_()) playlist_play_item(row);
  }
  int PlaylistRowCount() override { return panel_ready_() ? playlist_get_item_count() : 0; }
  void SetStatInteger(int key, int value) override { datacenter_setinteger(key, value); }
  void SetStatText(int key, std::string_view text) override {
    datacenter_setstring(key, std::string(text).c_str());
  }

 private:
  std::function<bool()> panel_ready_;
};

// Copies pictures of a window's background into place: three pieces, the middle one stretched.
void DrawThree(HDC dc, const SkinImage& left, const SkinImage& mid, const SkinImage& right,
               const RECT& area) {
  left.Stretch(dc, RECT{area.left, area.top, area.left + left.width(), area.bottom});
  mid.StretchColumn(
      dc, RECT{area.left + left.width(), area.top, area.right - right.width(), area.bottom}, 0);
  right.Stretch(dc, RECT{area.right - right.width(), area.top, area.right, area.bottom});
}

}  // namespace

// The controls' events, handed to the application on the UI thread where they arrive.
class PlayerEvents : public com::Object<com::Chain<_IOvixEvents, IDispatch>> {
 public:
  explicit PlayerEvents(PlayerApp& app) : app_(&app) {}
  void Detach() { app_ = nullptr; }

  STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* parameters, VARIANT*, EXCEPINFO*,
                      UINT*) override {
    if (!app_ || !parameters) return S_OK;
    LONG arguments[4] = {};
    const int count = std::min<int>(parameters->cArgs, 4);
    for (int i = 0; i < count; ++i) {
      VARIANT value;
      VariantInit(&value);
      if (SUCCEEDED(
              VariantChangeType(&value, &parameters->rgvarg[parameters->cArgs - 1 - i], 0, VT_I4)))
        arguments[i] = value.lVal;
    }
    app_->OnPlayerEvent(id, arguments, count);
    return S_OK;
  }

 private:
  PlayerApp* app_;
};

// Black behind the picture; the controls fill it and forward their input.
class VideoWindow : public ui::Window {
 public:
  bool Create(HWND parent) {
    return ui::Window::Create(
        {.name = L"OvixVideoWindow"},
        {.parent = parent, .style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, .text = L""});
  }

 protected:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override {
    if (message == WM_ERASEBKGND) {
      RECT client;
      GetClientRect(window(), &client);
      const ui::UniqueBrush black(CreateSolidBrush(kVideoBlack));
      FillRect(reinterpret_cast<HDC>(wparam), &client, black.get());
      return 1;
    }
    // The lyric window tells its parent of a drag; the main window seeks.
    if (message == WM_LYRIC_SEEK) return SendMessageW(GetParent(window()), message, wparam, lparam);
    if (message == WM_SIZE) {
      for (HWND child = GetWindow(window(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        MoveWindow(child, 0, 0, LOWORD(lparam), HIWORD(lparam), TRUE);
    }
    return ui::Window::HandleMessage(message, wparam, lparam);
  }
};

// Holds Marlet's channel list and hears the playlist's callbacks.
class ChannelPanel : public ui::Window {
 public:
  explicit ChannelPanel(PlayerApp& app) : app_(app) {}

  bool Create(HWND parent) {
    return ui::Window::Create(
        {.name = L"OvixChannelPanel"},
        {.parent = parent, .style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, .text = L"在线播放"});
  }
  bool ready() const { return list_ != nullptr; }

 protected:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override {
    switch (message) {
      case WM_CREATE:
        list_ = channellist_create(window());
        ready_ = list_ != nullptr;
        if (ready_) {
          channellist_set_callback(&ChannelPanel::OnChannelItem, this);
          playlist_set_operation_callback(&ChannelPanel::OnPlaylistOperation, this);
        }
        return 0;
      case WM_SIZE:
        if (ready_) channellist_set_position(0, 0, LOWORD(lparam), HIWORD(lparam));
        return 0;
      case WM_DESTROY:
        ready_ = false;
        list_ = nullptr;
        break;
    }
    return ui::Window::HandleMessage(message, wparam, lparam);
  }

 private:
  static void OnChannelItem(const ChannelItem* item, void* user) {
    if (!item) return;
    const int row = playlist_add_item_byname(item->name, item->url, item->parameters);
    playlist_set_item_song_info(row, item->singer, item->song);
    if (std::strcmp(item->play, "true") == 0 && row > 0) playlist_play_item(row);
    static_cast<void>(user);
  }
  static void OnPlaylistOperation(int code, INT_PTR argument, void* user) {
    static_cast<ChannelPanel*>(user)->app_.OnPlaylistOperation(code, argument);
  }

  PlayerApp& app_;
  HWND list_ = nullptr;
  bool ready_ = false;
};

PlayerApp::PlayerApp() = default;

PlayerApp::~PlayerApp() {
  UninitApplication();
  Destroy();
}

bool PlayerApp::InitApplication(const char* command_line) {
  DebugLog("OVIX: Start application, command line = %s", command_line ? command_line : "");

  // A running instance takes the command line over, unless both its windows are hidden: then it
  // is closing, and this start goes on.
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
  if (running_main && (IsWindowVisible(running_main) || !running_mini)) {
    DebugLog("OVIX: pre-instance exists, send command and exit.");
    if (command_line && *command_line) {
      COPYDATASTRUCT data{0, DWORD(std::strlen(command_line) + 1), const_cast<char*>(command_line)};
      SendMessageW(running_main, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    }
    if (IsIconic(running_main)) ShowWindow(running_main, SW_RESTORE);
    SetForegroundWindow(running_main);
    return false;
  }

  const std::wstring folder = base::ProgramFolder();
  SetCurrentDirectoryW(folder.c_str());
  saved_command_line_ = command_line ? command_line : "";

  DebugLog("OVIX: Create Fennick.");
  fennick_ = com::CreateObjectFromDll<IFennick>(folder + L"Taldrop\\Fennick.dll", CLSID_Fennick);
  if (!fennick_) {
    DebugLog("OVIX: LoadLibrary \"Fennick.dll\" failed.");
    DebugLog("OVIX: Create live update component failed.");
    return false;
  }
  DebugLog("OVIX: Initialize Fennick.");
  LONG status = 0;
  fennick_->Initialize(L"OVIX", base::ModulePath(nullptr).c_str(), &status);

  DebugLog("OVIX: marlet_init start.");
  marlet_init();
  DebugLog("OVIX: marlet_init completed.");
  marlet_started_ = true;
  marlet_ = std::make_unique<MarletExports>([this] { return panel_ && panel_->ready(); });
  statistics_ = std::make_unique<Statistics>(*marlet_);
  statistics_->Start(ProgramBuild(base::ModulePath(nullptr)),
                     command_line && *command_line ? 2 : 1);
  ReportInstallSource();

  skin_folder_ = folder + L"Skin\\";
  if (!LoadSkin(skin_folder_)) {
    DebugLog("OVIX: load skin failed.");
    return false;
  }
  font_.reset(CreateFontW(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                          OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH,
                          L"Microsoft YaHei"));

  const int x = (GetSystemMetrics(SM_CXSCREEN) - kDefaultWidth) / 2;
  const int y = (GetSystemMetrics(SM_CYSCREEN) - kDefaultHeight) / 2;
  if (!Create({.name = kMainClass, .icon = 111},
              {.bounds = RECT{x, y, x + kDefaultWidth, y + kDefaultHeight},
               .style = WS_POPUP | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_SYSMENU | WS_CLIPCHILDREN,
               .text = kTitle})) {
    DebugLog("OVIX: Create main window failed.");
    return false;
  }
  SetTimer(window(), kTickTimer, kTickPeriodMs, nullptr);

  video_ = std::make_unique<VideoWindow>();
  if (!video_->Create(window())) {
    DebugLog("OVIX: create video window failed.");
    return false;
  }
  panel_ = std::make_unique<ChannelPanel>(*this);
  panel_->Create(window());
  command_line_ =
      std::make_unique<CommandLine>(*marlet_, CommandLine::Sources{.saved_play_index = [this] {
        return settings_.GetInt("ChannelList", "PlayItemIndex", -1);
      }});
  settings_path_ = folder + L"Ovix.cfg";
  LoadSettings();

  if (!CreatePlayers()) {
    DebugLog("OVIX: create playes failed.");
    return false;
  }
  UpdatePlayState(PlayState::kReady);
  if (!lyric_window_.Create(video_->window(), *marlet_)) {
    DebugLog("OVIX: Create lyric component failed.");
    return false;
  }
  content_query_ = std::make_unique<ContentQuery>(
      *marlet_, lyric_window_,
      ContentQuery::Host{.play_state = [this] { return state_; },
                         .singer_found =
                             [this] {
                               UpdateInfoText();
                               Invalidate();
                             },
                         .lyric_shown = [this] { statistics_->LyricShown(); }});
  if (!content_query_->Create(folder)) {
    DebugLog("OVIX: Create seekra component failed.");
    return false;
  }
  if (!CreateDownloadParts()) {
    DebugLog("OVIX: Create KivCtrl component failed.");
    return false;
  }
  tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window(),
                             nullptr, nullptr, nullptr);
  volume_bar_.maximum = 100;
  const bool silent = settings_.GetInt("Player", "Silent", 0) != 0;
  ChangeVolume(std::clamp(settings_.GetInt("Player", "Volume", 70), 0, 100));
  if (silent) ToggleMute();
  Layout();
  UpdatePlayButton();
  ShowWindow(window(), settings_.GetInt("Player", "Maximize", 0) ? SW_SHOWMAXIMIZED : SW_SHOW);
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
  if (marlet_started_) {
    statistics_->Exit();
    marlet_release();
    marlet_started_ = false;
  }
}

int PlayerApp::RunMessageLoop() {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (exit_requested_) break;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}

bool PlayerApp::LoadSkin(const std::wstring& folder) {
  struct Picture {
    SkinImage* image;
    const wchar_t* name;
    int frames;
    bool masked;
    int leading_columns = 0;
  };
  // Buttons carry four states and a mask; slider thumbs a mask, four states and six track columns.
  const Picture pictures[] = {
      {&play_, L"PlayButton", 4, true},
      {&pause_, L"PauseButton", 4, true},
      {&stop_, L"StopButton", 4, true},
      {&prev_, L"PrevButton", 4, true},
      {&next_, L"NextButton", 4, true},
      {&open_, L"OpenButton", 4, true},
      {&config_, L"ConfigButton", 4, true},
      {&mini_, L"MiniModeButton", 4, true},
      {&screen_, L"ScreenButton", 4, true},
      {&sound_full_, L"SoundButtonFull", 4, true},
      {&sound_big_, L"SoundButtonBig", 4, true},
      {&sound_small_, L"SoundButtonSmall", 4, true},
      {&sound_zero_, L"SoundButtonZero", 4, true},
      {&silent_, L"SilentButton", 4, true},
      {&minimize_, L"MinButton", 4, true},
      {&maximize_, L"MaxButton", 4, true},
      {&restore_, L"RestoreButton", 4, true},
      {&close_, L"CloseButton", 4, true},
      {&menu_, L"MenuButton", 4, true},
      {&seek_bar_, L"SeekBar", 4, true, 6},
      {&control_left_, L"PlayControlLeftRound", 1, false},
      {&control_mid_, L"PlayControlMid", 1, false},
      {&control_right_, L"PlayControlRightRound", 1, false},
      {&info_left_, L"InfoLeft", 1, false},
      {&info_mid_, L"InfoMid", 1, false},
      {&info_right_, L"InfoRight", 1, false},
      {&seek_bg_left_, L"SeekBarBgLeft", 1, false},
      {&seek_bg_mid_, L"SeekBarBgMid", 1, false},
      {&seek_bg_right_, L"SeekBarBgRight", 1, false},
      {&bar_left_, L"SeekBarLeft", 1, false},
      {&bar_right_, L"SeekBarRight", 1, false},
      {&size_area_, L"SizeArea", 1, false},
      {&top_, L"Top", 1, false},
      {&left_top_, L"LeftTop", 1, false},
      {&right_top_, L"RightTop", 1, false},
      {&left_, L"Left", 1, false},
      {&right_, L"Right", 1, false},
      {&bottom_, L"Bottom", 1, false},
      {&left_bottom_, L"LeftBottom", 1, false},
      {&right_bottom_, L"RightBottom", 1, false},
      {&separator_, L"MenuSeparator", 1, false},
  };
  for (const auto& picture : pictures) {
    if (!picture.image->Load(folder + picture.name + L".bmp", picture.frames, picture.masked,
                             picture.leading_columns))
      return false;
  }
  const auto size = [](const SkinImage& image) { return SIZE{image.width(), image.height()}; };
  metrics_.top_height = top_.height();
  metrics_.bottom_height = 74;
  metrics_.play = size(play_);
  metrics_.stop = size(stop_);
  metrics_.prev = size(prev_);
  metrics_.next = size(next_);
  metrics_.open = size(open_);
  metrics_.config = size(config_);
  metrics_.mini = size(mini_);
  metrics_.screen = size(screen_);
  metrics_.mute = size(sound_full_);
  metrics_.cap = size(bar_left_);
  metrics_.info_height = info_left_.height();
  metrics_.bar_height = seek_bar_.height();
  metrics_.panel_width = kPanelWidth;
  return true;
}

bool PlayerApp::CreatePlayers() {
  if (!ui::AtlAxWinInit()) {
    DebugLog("OVIX: AtlAxWinInit failed");
    return false;
  }
  player_window_ =
      CreateWindowExW(WS_EX_TOOLWINDOW, ui::kControlHostClass, kPlayerProgId, WS_CHILD | WS_VISIBLE,
                      0, 0, 400, 300, video_->window(), nullptr, nullptr, nullptr);
  if (!player_window_) {
    DebugLog("OVIX: Create ax window for 'Tembrox.OVIX' failed. GetLastError=%d",
             int(GetLastError()));
    return false;
  }
  com::Ptr<IUnknown> control;
  if (FAILED(ui::AtlAxGetControl(player_window_, control.put()))) return false;
  player_ = control.As<IOvix>();
  if (!player_) return false;
  player_->SetPlayerId(1);
  const auto container = control.As<IConnectionPointContainer>();
  if (!container) {
    DebugLog("OVIX: pContainer construct failed!");
    return false;
  }
  HRESULT result = container->FindConnectionPoint(DIID__IOvixEvents, point_.put());
  if (FAILED(result)) {
    DebugLog("OVIX: pContainer->FindConnectionPoint failed! hr=0x%08x", unsigned(result));
    return false;
  }
  events_ = com::Make<PlayerEvents>(*this);
  result = point_->Advise(events_->identity(), &cookie_);
  if (FAILED(result)) {
    DebugLog("OVIX: m_spCP->Advise failed! hr=0x%08x", unsigned(result));
    point_.reset();
    return false;
  }
  player2_ = player_.As<IOvix2>();
  if (!player2_) DebugLog("OVIX: QueryInterface IOvix2 failed!");
  if (const auto player4 = player_.As<IOvix4>()) player4->SetDebugInfoEnable(g_debug_log);
  return true;
}

void PlayerApp::ReleasePlayers() {
  if (point_) point_->Unadvise(cookie_);
  point_.reset();
  if (events_) events_->Detach();
  events_.reset();
  player2_.reset();
  player_.reset();
}

void PlayerApp::Layout() {
  RECT client;
  GetClientRect(window(), &client);
  layout_ = LayOutMain(client.right, client.bottom, metrics_);
  const RECT& v = layout_.video;
  MoveWindow(video_->window(), v.left, v.top, v.right - v.left, v.bottom - v.top, TRUE);
  const RECT& p = layout_.panel;
  if (panel_ && panel_->window())
    MoveWindow(panel_->window(), p.left, p.top, p.right - p.left, p.bottom - p.top, TRUE);

  const bool zoomed = IsZoomed(window());
  const int button_y = 3;
  int x = client.right - kFrame - close_.width();
  const auto caption = [&](int id, const SkinImage& image) {
    const RECT rect{x, button_y, x + image.width(), button_y + image.height()};
    x -= image.width();
    return Element{id, &image, rect, true, L""};
  };
  const SkinImage& sound = muted_         ? silent_
                           : volume_ == 0 ? sound_zero_
                           : volume_ < 33 ? sound_small_
                           : volume_ < 66 ? sound_big_
                                          : sound_full_;
  const bool can_play = state_ != PlayState::kReady || marlet_->PlaylistRowCount() > 0;
  elements_ = {
      caption(kCloseButton, close_),
      caption(kMaximizeButton, zoomed ? restore_ : maximize_),
      caption(kMinimizeButton, minimize_),
      // The main menu is not built yet.
      Element{kMenuButton, &menu_,
              RECT{x + minimize_.width() - 10 - menu_.width(), button_y, x + minimize_.width() - 10,
                   button_y + menu_.height()},
              false, L"主菜单"},
      Element{kPlayButton, state_ == PlayState::kPlaying ? &pause_ : &play_, layout_.play, can_play,
              L"播放"},
      Element{kStopButton, &stop_, layout_.stop, true, L"停止"},
      Element{kPrevButton, &prev_, layout_.prev, true, L"上一节目"},
      Element{kNextButton, &next_, layout_.next, true, L"下一节目"},
      Element{kOpenButton, &open_, layout_.open, true, L"打开"},
      Element{kConfigButton, &config_, layout_.config, false, L"设置"},
      Element{kMiniButton, &mini_, layout_.mini, false, L"切换至迷你模式"},
      Element{kScreenButton, &screen_, layout_.screen, false, L"窗口/全屏切换"},
      Element{kSeekBar, nullptr, layout_.seek, true, L""},
      Element{kMuteButton, &sound, layout_.mute, true, L"静音"},
      Element{kVolumeBar, nullptr, layout_.volume, true, L"音量调节"},
  };
  UpdateTooltips();
  if (player_window_) {
    RECT inside;
    GetClientRect(video_->window(), &inside);
    MoveWindow(player_window_, 0, 0, inside.right, inside.bottom, TRUE);
    if (lyric_window_.window())
      MoveWindow(lyric_window_.window(), 0, 0, inside.right, inside.bottom, TRUE);
  }
}

void PlayerApp::UpdateTooltips() {
  if (!tooltip_) return;
  // One tool for each element with a tip, keyed by its id, following the layout.
  for (const auto& element : elements_) {
    if (!*element.tip) continue;
    TTTOOLINFOW tool{.cbSize = sizeof tool,
                     .uFlags = TTF_SUBCLASS,
                     .hwnd = window(),
                     .uId = UINT_PTR(element.id),
                     .rect = element.rect,
                     .lpszText = const_cast<wchar_t*>(element.tip)};
    SendMessageW(tooltip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

void PlayerApp::PaintBar(HDC dc, const RECT& rect, const Bar& bar) {
  // The strip: six one-pixel track columns (mask and picture of played, remaining, buffered), then
  // the thumb's mask and its four states.
  const int height = seek_bar_.height();
  const int track_top = rect.top;
  const int width = rect.right - rect.left;
  const int filled = bar.maximum > 0 ? int(int64_t(width) * bar.position / bar.maximum) : 0;
  seek_bar_.StretchMaskedColumn(
      dc, RECT{rect.left, track_top, rect.left + filled, track_top + height}, 1);
  seek_bar_.StretchMaskedColumn(
      dc, RECT{rect.left + filled, track_top, rect.right, track_top + height}, 3);
  const int buffered =
      bar.maximum > 0
          ? int(std::clamp<int64_t>(int64_t(width) * bar.buffered / bar.maximum, 0, width))
          : 0;
  if (buffered > filled)
    seek_bar_.StretchMaskedColumn(
        dc, RECT{rect.left + filled, track_top, rect.left + buffered, track_top + height}, 5);
  bar_left_.Draw(dc, rect.left - bar_left_.width(), rect.top);
  bar_right_.Draw(dc, rect.right, rect.top);
  if (bar.maximum <= 0) return;
  // The thumb, drawn over the track with its own mask.
  const int thumb = seek_bar_.width();
  const int x = std::clamp(int(rect.left) + filled - thumb / 2, int(rect.left) - 3,
                           int(rect.right) - thumb + 3);
  seek_bar_.Draw(dc, x, rect.top, bar.dragging ? 2 : 0);
}

void PlayerApp::Paint(HDC dc, const RECT& dirty) {
  static_cast<void>(dirty);
  RECT client;
  GetClientRect(window(), &client);
  const int w = client.right;
  const int h = client.bottom;

  // The frame: caption across the top, borders round the body.
  left_top_.Draw(dc, 0, 0);
  top_.StretchColumn(dc, RECT{left_top_.width(), 0, w - right_top_.width(), top_.height()}, 0);
  right_top_.Draw(dc, w - right_top_.width(), 0);
  left_.StretchColumn(dc, RECT{0, top_.height(), left_.width(), h - left_bottom_.height()}, 0);
  right_.StretchColumn(dc, RECT{w - right_.width(), top_.height(), w, h - right_bottom_.height()},
                       0);
  bottom_.StretchColumn(
      dc, RECT{left_bottom_.width(), h - bottom_.height(), w - right_bottom_.width(), h}, 0);
  left_bottom_.Draw(dc, 0, h - left_bottom_.height());
  right_bottom_.Draw(dc, w - right_bottom_.width(), h - right_bottom_.height());

  const ui::ScopedSelect select_font(dc, font_);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, kCaptionText);
  RECT title{kFrame + 4, 0, w / 2, top_.height()};
  DrawTextW(dc, kTitle, -1, &title, DT_LEFT | DT_VCENTER | DT_SINGLELINE);

  const RECT& v = layout_.video;
  const RECT control{v.left - 4, h - control_left_.height(), v.right + 4, h};
  DrawThree(dc, control_left_, control_mid_, control_right_, control);
  // Between the video and the control area, behind the two bars.
  DrawThree(dc, seek_bg_left_, seek_bg_mid_, seek_bg_right_,
            RECT{v.left, v.bottom, v.right, v.bottom + seek_bg_left_.height()});
  DrawThree(dc, info_left_, info_mid_, info_right_, layout_.info);
  size_area_.Draw(dc, control.right - 5 - size_area_.width(), h - 5 - size_area_.height());
  const RECT& close_rect = elements_[0].rect;
  separator_.Draw(dc, elements_[2].rect.left - 5, close_rect.top + 5);

  for (const auto& element : elements_) {
    if (element.id == kSeekBar) {
      PaintBar(dc, element.rect, seek_);
    } else if (element.id == kVolumeBar) {
      PaintBar(dc, element.rect, volume_bar_);
    } else if (element.image) {
      const int frame = !element.enabled         ? 3
                        : pressed_ == element.id ? 2
                        : hot_ == element.id     ? 1
                                                 : 0;
      element.image->Draw(dc, element.rect.left, element.rect.top, frame);
    }
  }

  // The info line: what plays on the left, the time on the right.
  RECT info = layout_.info;
  InflateRect(&info, -8, 0);
  SetTextColor(dc, kTimeText);
  DrawTextW(dc, time_text_.c_str(), -1, &info, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
  SIZE time_size{};
  GetTextExtentPoint32W(dc, time_text_.c_str(), int(time_text_.size()), &time_size);
  info.right -= time_size.cx + 12;
  SetTextColor(dc, kInfoText);
  DrawTextW(dc, info_text_.c_str(), -1, &info,
            DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
}

PlayerApp::Element* PlayerApp::ElementAt(POINT point) {
  for (auto& element : elements_) {
    if (element.enabled && PtInRect(&element.rect, point)) return &element;
  }
  return nullptr;
}

void PlayerApp::SetBarFromPoint(int id, int x) {
  Bar& bar = id == kSeekBar ? seek_ : volume_bar_;
  const RECT& rect = id == kSeekBar ? layout_.seek : layout_.volume;
  const int width = std::max<int>(1, rect.right - rect.left);
  bar.position = int(int64_t(std::clamp<int>(x - rect.left, 0, width)) * bar.maximum / width);
  if (id == kVolumeBar) ChangeVolume(bar.position);
  Invalidate();
}

void PlayerApp::OnClick(int id) {
  switch (id) {
    case kPlayButton:
      PlayPause();
      break;
    case kStopButton:
      CloseMedia();
      break;
    case kPrevButton:
      if (panel_->ready()) playlist_prev(1);
      break;
    case kNextButton:
      if (panel_->ready()) playlist_next(1);
      break;
    case kOpenButton: {
      wchar_t file[MAX_PATH] = {};
      OPENFILENAMEW dialog{.lStructSize = sizeof dialog,
                           .hwndOwner = window(),
                           .lpstrFile = file,
                           .nMaxFile = MAX_PATH,
                           .Flags = OFN_FILEMUSTEXIST};
      if (GetOpenFileNameW(&dialog)) {
        const std::string line = "\"" + base::ToNarrow(file) + "\"";
        command_line_->Parse(line.c_str());
      }
      break;
    }
    case kMuteButton:
      ToggleMute();
      break;
    case kSeekBar:
      if ((state_ == PlayState::kPlaying || state_ == PlayState::kPaused) && seek_.maximum >= 1) {
        player_->SetPosition(seek_.position);
        if (state_ == PlayState::kPaused && ShowsLyric())
          lyric_window_.SetTime(seek_.position * 100);
      }
      break;
    case kMinimizeButton:
      ShowWindow(window(), SW_MINIMIZE);
      break;
    case kMaximizeButton:
      ShowWindow(window(), IsZoomed(window()) ? SW_RESTORE : SW_MAXIMIZE);
      break;
    case kCloseButton:
      ExitApplication();
      break;
  }
}

void PlayerApp::PlayPause() {
  switch (state_) {
    case PlayState::kReady:
      if (panel_->ready()) playlist_current();
      break;
    case PlayState::kPlaying:
      player_->Pause(0);
      UpdatePlayState(PlayState::kPaused);
      break;
    case PlayState::kPaused:
      player_->Play();
      UpdatePlayState(PlayState::kPlaying);
      break;
    default:
      break;
  }
  UpdatePlayButton();
}

void PlayerApp::OnMainKeyDown(WPARAM key) {
  switch (key) {
    case VK_SPACE:
      PlayPause();
      break;
    case VK_UP:
      ChangeVolume(volume_ + 5);
      break;
    case VK_DOWN:
      ChangeVolume(volume_ - 5);
      break;
    case 'M':
      if (GetKeyState(VK_CONTROL) < 0) ToggleMute();
      break;
    default:
      break;
  }
}

void PlayerApp::ChangeVolume(int volume) {
  volume_ = std::clamp(volume, 0, 100);
  if (!volume_bar_.dragging) volume_bar_.position = volume_;
  // A change by the user while muted unmutes first.
  muted_ = false;
  if (player_) player_->SetVolume(volume_);
  Layout();
  Invalidate();
}

void PlayerApp::ToggleMute() {
  muted_ = !muted_;
  if (player_) player_->SetVolume(muted_ ? 0 : volume_);
  Layout();
  Invalidate();
}

void PlayerApp::UpdatePlayButton() {
  Layout();
  Invalidate();
}

// Only the lyric's part of each state is built here, and the playlist is told.
void PlayerApp::UpdatePlayState(PlayState state) {
  if (state == state_) return;
  state_ = state;
  set_play_status(int(state));
  const bool lyric_shown = ShowsLyric();
  lyric_window_.SetVisible(lyric_shown);
  if (player_window_) ShowWindow(player_window_, lyric_shown ? SW_HIDE : SW_SHOWNA);
  switch (state) {
    case PlayState::kReady:
      lyric_window_.Stop();
      break;
    case PlayState::kPlaying:
      lyric_window_.SetTime(seek_.position * 100);
      lyric_window_.Play();
      UpdateInfoText();
      break;
    case PlayState::kPaused:
      lyric_window_.Pause();
      UpdateInfoText();
      break;
    default:
      break;
  }
}

bool PlayerApp::ShowsLyric() const {
  return content_query_ && content_query_->audio() &&
         (state_ == PlayState::kPlaying || state_ == PlayState::kPaused);
}

void PlayerApp::UpdateInfoText() {
  const std::wstring name = base::ToWide(base::FieldText(current_.display_name));
  info_text_ = (state_ == PlayState::kPlaying ? L"正在播放: " : L"暂停播放: ") +
               (name.empty() ? base::ToWide(base::FieldText(current_.url)) : name);
  if (current_.file_size > 0)
    info_text_ += base::Format(L"  大小: %.2fMB", double(current_.file_size) / 1048576);
  if (content_query_ && content_query_->audio() && !content_query_->known_singer().empty())
    info_text_ += L"  演唱: " + content_query_->known_singer();
}

// From a drag of the lyric: the time is in milliseconds, the player's position in tenths.
void PlayerApp::OnLyricSeek(WPARAM milliseconds) {
  if (!player_) return;
  const LONG position =
      LONG(std::min<WPARAM>(milliseconds / 100, WPARAM(std::max(0, seek_.maximum))));
  DebugLog("OVIX: Start CurrentTime %d", int(position));
  player_->SetPosition(position);
}

void PlayerApp::ShowTimeText(LONG position) {
  LONG duration = 0;
  if (player_) player_->GetDuration(&duration);
  const std::wstring elapsed = FormatTime(position / 10);
  time_text_ = duration >= 10 ? elapsed + L" / " + FormatTime(duration / 10) : elapsed;
}

bool PlayerApp::OpenMedia(const PlayItem& item, int open_value) {
  if (codec_update_) codec_update_->CancelCodecUpdate();
  CloseMedia();
  UpdatePlayState(PlayState::kOpening);
  open_value_ = open_value;
  ++open_serial_;
  current_ = item;
  open_time_pending_ = true;
  if (content_query_) content_query_->Reset();
  std::string url(base::FieldText(current_.url));
  const auto first = url.find_first_not_of(" \t\r\n");
  const auto last = url.find_last_not_of(" \t\r\n");
  url = first == std::string::npos ? std::string() : url.substr(first, last - first + 1);
  base::CopyText(current_.url, url);
  if (!*current_.content_id) {
    if (const auto content_id = base::ComputeContentId(base::ToWide(url)))
      base::CopyText(current_.content_id, *content_id);
  }
  DebugLog("OVIX: Open meida, name=%s, size=%d, cid=%s, from=%d", current_.display_name,
           int(current_.file_size), current_.content_id, int(current_.media_from));
  statistics_->Play(current_);
  statistics_->OpenFrom(command_line_->TakeOpenFrom());
  if (url.empty()) {
    OpenFailed(10001);
    return false;
  }
  std::wstring wide_url = base::ToWide(url);
  if (DownloadControl::Downloads(current_.media_from)) {
    std::optional<std::wstring> answer = RequestPlayUrl(url);
    if (!answer) return false;
    wide_url = std::move(*answer);
  }
  const com::Bstr play_url(wide_url);
  LONG accepted = 0;
  if (FAILED(player_->Open(play_url.get(), 1, 0, &accepted)) || !accepted) {
    LONG code = 1;
    if (!player2_ || FAILED(player2_->GetLastError(&code))) code = 1;
    OpenFailed(code);
    return false;
  }
  if (content_query_) content_query_->CheckAudioMedia(current_);
  recent_files_.Add(current_);
  GetPreDownloadItemIndex();
  const std::wstring name = base::ToWide(base::FieldText(current_.display_name));
  info_text_ = L"正在打开: " + (name.empty() ? base::ToWide(url) : name);
  Invalidate();
  return true;
}

void PlayerApp::CloseMedia() {
  if (state_ == PlayState::kNone || state_ == PlayState::kReady) return;
  UpdatePlayState(PlayState::kReady);
  if (player_) {
    player_->Stop();
    statistics_->Close();
  }
  if (codec_update_) codec_update_->CancelCodecUpdate();
  seek_ = Bar{};
  time_text_.clear();
  info_text_.clear();
  if (window()) UpdatePlayButton();
}

void PlayerApp::OpenFailed(int code) {
  UpdatePlayState(PlayState::kReady);
  DebugLog("OVIX: Open failed, code = %d", code);
  const std::string error = base::ToNarrow(PlayErrorText(code));
  DebugLog("OVIX: m_pPlayer->Open failed, %s", error.c_str());
  statistics_->PlayFailed(error);
  if (player_) player_->Stop();
  UpdatePlayButton();
  // The row is marked before the dialog: the timer goes on meanwhile and may open another item.
  // The reopen after a codec install does not ask again: the program starts afresh.
  if (open_value_ == 0) {
    PostMessageW(window(), WM_RESTART_AFTER_CODEC, 0, 0);
    return;
  }
  const wchar_t* text = code == 10002 ? download_error_.c_str() : PlayErrorText(code);
  if (panel_->ready()) set_play_item_failedT(current_.item_id, text);
  const int serial = open_serial_;
  MessageBoxW(window(), text, kTitle, MB_OK | MB_ICONWARNING);
  if (serial == open_serial_ && panel_->ready()) playlist_next(0);
}

void PlayerApp::OnPlayerEvent(DISPID id, const LONG* arguments, int count) {
  static_cast<void>(count);
  switch (id) {
    case kMediaOpened: {
      LONG duration = 0;
      player_->GetDuration(&duration);
      seek_.maximum = duration;
      seek_.position = 0;
      player_->SetVolume(muted_ ? 0 : volume_);
      PostMessageW(window(), kPlayFromStart, 0, 0);
      break;
    }
    case kPlayStarted:
      UpdatePlayState(PlayState::kPlaying);
      if (std::exchange(open_time_pending_, false)) statistics_->PlaybackStarted();
      UpdatePlayButton();
      break;
    case kPlayError: {
      LONG code = 1;
      if (player2_) player2_->GetLastError(&code);
      OpenFailed(code);
      break;
    }
    case kMissCodec:
      DebugLog("OVIX: OnMissCodec, PlayerId = %d.", count > 0 ? int(arguments[0]) : 0);
      if (count >= 2) statistics_->MissingCodec(int(arguments[1]));
      if (count < 2 || arguments[0] != 1) break;
      player_->Stop();
      missing_codec_kind_ = arguments[1];
      OfferCodecInstall();
      break;
    case kPlayerMessage:
      // Input on the picture: (id, message, wparam, lparam).
      if (count < 3) break;
      if (arguments[1] == WM_KEYDOWN) OnMainKeyDown(WPARAM(arguments[2]));
      if (arguments[1] == WM_LBUTTONDOWN) SetFocus(window());
      break;
    default:
      break;
  }
}

void PlayerApp::OnPlaylistOperation(int code, INT_PTR argument) {
  switch (code) {
    case 0: {
      const auto* info = reinterpret_cast<const PlaylistPlayInfo*>(argument);
      if (!info) return;
      PlayItem item;
      if (!MakePlayItem(base::ViewOf(info->url), base::ViewOf(info->display_name),
                        base::ViewOf(info->prop), info->item_id, base::ViewOf(info->singer),
                        base::ViewOf(info->song), item)) {
        OpenFailed(10001);
        return;
      }
      DebugLog("OVIX: OpenMediaAsync called.");
      queued_ = item;
      open_queued_ = true;
      break;
    }
    case 1:
      UpdatePlayButton();
      if (HIWORD(argument)) CloseMedia();
      break;
    case 2:
      UpdatePlayButton();
      if (HIWORD(argument) == 0 && panel_->ready()) playlist_current();
      break;
    case 3:
      if (LOWORD(argument) == 0xFFFF) {
        DebugLog("OVIX: OnGetPreDownloadURL called, but get URL failed.");
      } else {
        DebugLog("OVIX: OnGetPreDownloadURL called, item index = %d.", int(LOWORD(argument)));
        CallKivCtrlPreDownload(MediaFrom(HIWORD(argument)), LOWORD(argument));
      }
      break;
    default:
      break;
  }
}

void PlayerApp::OnTimer() {
  if (!silent_update_done_) {
    silent_update_done_ = true;
    DebugLog("OVIX: Do silent update.");
    if (fennick_) fennick_->SilentUpdate();
  }
  if (!command_line_posted_) {
    command_line_posted_ = true;
    PostMessageW(window(), kProcessCommandLine, 0, 0);
  }
  if (open_queued_) {
    open_queued_ = false;
    DebugLog("OVIX: Process async open.");
    PostMessageW(window(), kOpenMediaAsync, 0, 0);
  }
  if (state_ == PlayState::kPlaying) {
    LONG running = 0;
    LONG ended = 0;
    player_->IsRunning(&running);
    player_->IsEnded(&ended);
    if (running && ended) {
      CloseMedia();
      if (panel_->ready()) playlist_next(0);
      return;
    }
    LONG position = 0;
    player_->GetPosition(&position);
    // The lyric follows every 400 ms; it runs on its own clock in between.
    if (!seek_.dragging && ++position_ticks_ % 2 == 0 && ShowsLyric())
      lyric_window_.SetTime(int(position) * 100);
    if (!seek_.dragging) seek_.position = position;
    ShowTimeText(position);
    // Every second tick: the download's progress, and the play position for the control.
    if (++tick_count_ % 2 == 0) {
      ShowDownloadProgress();
      if (kiv_ &&
          (current_.media_from == MediaFrom::kVideo || current_.media_from == MediaFrom::kMtv))
        kiv_->PutPlayPosition(position / 10);
    }
    Invalidate();
  } else if (state_ == PlayState::kPaused || state_ == PlayState::kOpening) {
    const int buffered = seek_.buffered;
    ShowDownloadProgress();
    if (seek_.buffered != buffered) Invalidate();
  }
}

void PlayerApp::LoadSettings() {
  DebugLog("OVIX: Load settings");
  settings_.Load(settings_path_);
  recent_files_.Load(settings_);
  const SIZE screen{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  const auto stored = ParsePosition(settings_.GetString("Player", "Position"));
  const RECT place = stored ? ClampMainPosition(*stored, screen, {kMinimumWidth, kMinimumHeight})
                            : DefaultMainPosition(screen);
  SetWindowPos(window(), nullptr, place.left, place.top, place.right - place.left,
               place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void PlayerApp::SaveSettings() {
  WINDOWPLACEMENT placement{.length = sizeof placement};
  GetWindowPlacement(window(), &placement);
  settings_.SetString("Player", "Maximize", IsZoomed(window()) ? "1" : "0");
  settings_.SetString("Player", "Position", FormatPosition(placement.rcNormalPosition));
  settings_.SetString("Player", "Silent", muted_ ? "1" : "0");
  settings_.SetString("Player", "Volume", std::to_string(volume_));
  recent_files_.Write(settings_);
  int row = -1;
  int item_id = 0;
  if (panel_->ready() && playlist_get_current_playitem(&row, &item_id) == 0) row = -1;
  DebugLog("OVIX: Write PlayItemIndex = %d", row);
  settings_.SetString("ChannelList", "PlayItemIndex", std::to_string(row));
  if (!settings_.Save(settings_path_)) DebugLog("OVIX: Save settings failed.");
}

void PlayerApp::ExitApplication() {
  ShowWindow(window(), SW_HIDE);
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

LRESULT PlayerApp::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      ui::BufferedPaint canvas(window());
      Paint(canvas, canvas.dirty());
      return 0;
    }
    case WM_SIZE:
      Layout();
      Invalidate();
      return 0;
    case WM_WINDOWPOSCHANGING: {
      // Without a sizing frame the system keeps no minimum, so a program's resize is held here.
      auto* position = reinterpret_cast<WINDOWPOS*>(lparam);
      if (!(position->flags & SWP_NOSIZE) && !IsIconic(window())) {
        position->cx = std::max(position->cx, kMinimumWidth);
        position->cy = std::max(position->cy, kMinimumHeight);
      }
      break;
    }
    case WM_GETMINMAXINFO: {
      auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
      limits->ptMinTrackSize = POINT{kMinimumWidth, kMinimumHeight};
      return 0;
    }
    case WM_NCHITTEST: {
      POINT point{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
      ScreenToClient(window(), &point);
      RECT client;
      GetClientRect(window(), &client);
      if (ElementAt(point)) return HTCLIENT;
      const bool right = point.x >= client.right - kFrame;
      const bool bottom = point.y >= client.bottom - kFrame;
      const bool left = point.x < kFrame;
      if (!IsZoomed(window())) {
        if (right && bottom) return HTBOTTOMRIGHT;
        if (left && bottom) return HTBOTTOMLEFT;
        if (right) return HTRIGHT;
        if (left) return HTLEFT;
        if (bottom) return HTBOTTOM;
        if (point.y < 3) return HTTOP;
      }
      if (point.y < kCaptionHeight) return HTCAPTION;
      return HTCLIENT;
    }
    case WM_NCLBUTTONDBLCLK:
      if (wparam == HTCAPTION) {
        OnClick(kMaximizeButton);
        return 0;
      }
      break;
    case WM_MOUSEMOVE: {
      const POINT point{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
      if (pressed_ == kSeekBar || pressed_ == kVolumeBar) {
        SetBarFromPoint(pressed_, point.x);
        return 0;
      }
      const Element* element = ElementAt(point);
      const int hot = element ? element->id : 0;
      if (hot != hot_) {
        hot_ = hot;
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window(), 0};
        TrackMouseEvent(&track);
        Invalidate();
      }
      return 0;
    }
    case WM_MOUSELEAVE:
      hot_ = 0;
      Invalidate();
      return 0;
    case WM_LBUTTONDOWN: {
      const POINT point{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
      SetFocus(window());
      if (const Element* element = ElementAt(point)) {
        pressed_ = element->id;
        SetCapture(window());
        if (pressed_ == kSeekBar || pressed_ == kVolumeBar) {
          (pressed_ == kSeekBar ? seek_ : volume_bar_).dragging = true;
          SetBarFromPoint(pressed_, point.x);
        }
        Invalidate();
      }
      return 0;
    }
    case WM_LBUTTONUP: {
      const POINT point{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
      const int pressed = std::exchange(pressed_, 0);
      ReleaseCapture();
      if (pressed == kSeekBar || pressed == kVolumeBar) {
        (pressed == kSeekBar ? seek_ : volume_bar_).dragging = false;
        OnClick(pressed);
      } else if (const Element* element = ElementAt(point); element && element->id == pressed) {
        OnClick(pressed);
      }
      Invalidate();
      return 0;
    }
    case WM_KEYDOWN:
      OnMainKeyDown(wparam);
      return 0;
    case WM_TIMER:
      if (wparam == kTickTimer) OnTimer();
      return 0;
    case WM_COPYDATA: {
      const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
      if (!data || !data->lpData || data->cbData == 0) return 0;
      // Read within cbData: the sender's text need not be terminated.
      const std::string text(static_cast<const char*>(data->lpData),
                             strnlen(static_cast<const char*>(data->lpData), data->cbData));
      command_line_->Parse(text.c_str());
      return 1;
    }
    case kProcessCommandLine:
      if (!saved_command_line_.empty()) {
        COPYDATASTRUCT data{0, DWORD(saved_command_line_.size() + 1), saved_command_line_.data()};
        SendMessageW(window(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
      }
      return 0;
    case kOpenMediaAsync:
      DebugLog("OVIX: Handle WM_OPENMEDIA_ASYNC message, call OpenMedia().");
      OpenMedia(queued_);
      return 0;
    case kPlayFromStart:
      if (player_) player_->SetPosition(0);
      return 0;
    case WM_LYRIC_SEEK:
      OnLyricSeek(wparam);
      return 0;
    case WM_CODEC_INSTALLED:
      if (codec_update_ && codec_update_->IsCurrent(wparam)) {
        DebugLog("OVIX: Codec updated reopen media.");
        OpenMedia(current_, 0);
      }
      return 0;
    case WM_CODEC_UPDATE_STEP:
      OnCodecUpdateStep(wparam, lparam);
      return 0;
    case WM_RESTART_AFTER_CODEC:
      RestartAfterCodecInstall();
      return 0;
    case WM_CLOSE:
      ExitApplication();
      return 0;
  }
  return ui::Window::HandleMessage(message, wparam, lparam);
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
