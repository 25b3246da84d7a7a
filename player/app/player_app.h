#pragma once

#include <windows.h>

#include <array>
#include <memory>
#include <string>

#include "common/base/settings_store.h"
#include "common/com/ptr.h"
#include "common/interfaces/fennick.h"
#include "common/interfaces/tembrox.h"
#include "common/ui/window.h"
#include "player/app/command_line.h"
#include "player/app/placeholders.h"
#include "player/app/recent_files.h"
#include "player/app/statistics.h"
#include "player/playback/play_item.h"
#include "player/skin/main_layout.h"
#include "player/skin/skin_image.h"

namespace ovix::player {

inline constexpr wchar_t kMainClass[] = L"OvixWindowClass";
inline constexpr wchar_t kTitle[] = L"Morvane Lumo";
inline constexpr wchar_t kMiniTitle[] = L"Morvane Lumo (迷你模式)";
inline constexpr wchar_t kProductKey[] = L"SOFTWARE\\Quillon Network\\Ovix";
inline constexpr UINT_PTR kTickTimer = 1;
inline constexpr UINT kTickPeriodMs = 200;
inline constexpr int kDefaultWidth = 735;
inline constexpr int kDefaultHeight = 420;
inline constexpr int kPanelWidth = 250;
inline constexpr int kMinimumWidth = 560;
inline constexpr int kMinimumHeight = 300;

// The main window's own messages.
inline constexpr UINT kPlayFromStart = 3002;
inline constexpr UINT kOpenMediaAsync = 3004;
inline constexpr UINT kProcessCommandLine = 3005;

enum class PlayState { kNone = 0, kReady = 1, kOpening = 2, kPlaying = 4, kPaused = 5 };

enum ControlId {
  kPlayButton = 1,
  kStopButton,
  kPrevButton,
  kNextButton,
  kOpenButton,
  kConfigButton,
  kMiniButton,
  kScreenButton,
  kSeekBar,
  kMuteButton,
  kVolumeBar,
  kMenuButton = 15,
  kMinimizeButton = 100,
  kMaximizeButton,
  kCloseButton,
};

class PlayerEvents;
class ChannelPanel;
class VideoWindow;

// The application and its main window: one object for the whole process, on the UI thread.
class PlayerApp : public ui::Window {
 public:
  PlayerApp();
  ~PlayerApp() override;

  // 1 when the program may run; 0 when start-up ends (after a hand-over, or on a failure).
  bool InitApplication(const char* command_line);
  void UninitApplication();
  int RunMessageLoop();

  void OnPlayerEvent(DISPID id, const LONG* arguments, int count);
  void OnPlaylistOperation(int code, INT_PTR argument);

 protected:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;

 private:
  struct Element {
    int id = 0;
    const SkinImage* image = nullptr;
    RECT rect{};
    bool enabled = true;
    const wchar_t* tip = L"";
  };
  struct Bar {
    int maximum = 0;
    int position = 0;
    bool dragging = false;
  };

  bool LoadSkin(const std::wstring& folder);
  bool CreatePlayers();
  void ReleasePlayers();
  void Layout();
  void UpdateTooltips();
  void Paint(HDC dc, const RECT& dirty);
  void PaintBar(HDC dc, const RECT& rect, const Bar& bar);
  Element* ElementAt(POINT point);
  void OnClick(int id);
  void SetBarFromPoint(int id, int x);

  void OnTimer();
  bool OpenMedia(const PlayItem& item);
  void CloseMedia();
  void OpenFailed(int code);
  void PlayPause();
  void OnMainKeyDown(WPARAM key);
  void ChangeVolume(int volume);
  void ToggleMute();
  void UpdatePlayButton();
  void ShowTimeText(LONG position);
  void ExitApplication();
  void LoadSettings();
  void SaveSettings();
  void ReportInstallSource();

  std::unique_ptr<MarletBridge> marlet_;
  std::unique_ptr<Statistics> statistics_;
  std::unique_ptr<CommandLine> command_line_;
  std::unique_ptr<VideoWindow> video_;
  std::unique_ptr<ChannelPanel> panel_;
  com::Ptr<IFennick> fennick_;
  LyricWindow lyric_window_;
  ContentQuery content_query_;
  HWND tooltip_ = nullptr;
  bool silent_update_done_ = false;
  com::Ptr<PlayerEvents> events_;
  com::Ptr<IOvix> player_;
  com::Ptr<IOvix2> player2_;
  com::Ptr<IConnectionPoint> point_;
  DWORD cookie_ = 0;
  HWND player_window_ = nullptr;

  std::wstring skin_folder_;
  std::wstring settings_path_;
  base::SettingsFile settings_;
  RecentFiles recent_files_;
  std::string saved_command_line_;
  bool marlet_started_ = false;
  bool command_line_posted_ = false;
  bool exit_requested_ = false;

  PlayState state_ = PlayState::kNone;
  PlayItem current_{};
  PlayItem queued_{};
  bool open_queued_ = false;
  // Counts opens, so that a failure dialog knows whether another item opened while it was shown.
  int open_serial_ = 0;
  int volume_ = 80;
  bool muted_ = false;

  // Pictures, by name, loaded from the skin folder.
  SkinImage play_, pause_, stop_, prev_, next_, open_, config_, mini_, screen_;
  SkinImage seek_bar_, sound_full_, sound_big_, sound_small_, sound_zero_, silent_;
  SkinImage control_left_, control_mid_, control_right_, info_left_, info_mid_, info_right_;
  SkinImage seek_bg_left_, seek_bg_mid_, seek_bg_right_, bar_left_, bar_right_, size_area_;
  SkinImage top_, left_top_, right_top_, left_, right_, bottom_, left_bottom_, right_bottom_;
  SkinImage minimize_, maximize_, restore_, close_, separator_, menu_;

  MainMetrics metrics_;
  MainLayout layout_;
  std::array<Element, 15> elements_{};
  Bar seek_{}, volume_bar_{};
  int hot_ = 0;
  int pressed_ = 0;
  std::wstring info_text_;
  std::wstring time_text_;
  ui::UniqueFont font_;
};

}  // namespace ovix::player
