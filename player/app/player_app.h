#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "common/base/settings_store.h"
#include "common/com/ptr.h"
#include "common/interfaces/fennick.h"
#include "common/interfaces/tembrox.h"
#include "player/app/command_line.h"
#include "player/app/recent_files.h"
#include "player/app/recent_urls.h"
#include "player/app/screen_saver.h"
#include "player/app/statistics.h"
#include "player/download/codec_update.h"
#include "player/download/download_control.h"
#include "player/lyric/content_query.h"
#include "player/lyric/lyric_window.h"
#include "player/playback/play_item.h"
#include "player/playback/play_state.h"
#include "player/playback/player_events.h"
#include "player/skin/main_layout.h"
#include "player/skin/skin_element.h"
#include "player/skin/skin_image.h"
#include "player/window/frame_window.h"
#include "player/window/menus.h"

namespace ovix::player {

inline constexpr wchar_t kMainClass[] = L"OvixWindowClass";
inline constexpr wchar_t kTitle[] = L"Morvane Lumo";
inline constexpr wchar_t kMiniTitle[] = L"Morvane Lumo (迷你模式)";
inline constexpr wchar_t kProductKey[] = L"SOFTWARE\\Quillon Network\\Ovix";
inline constexpr UINT_PTR kTickTimer = 1;
inline constexpr UINT kTickPeriodMs = 200;
inline constexpr int kDefaultHeight = 420;
// The least the video area and the control bar keep beside an embedded panel.
inline constexpr int kMinimumWidth = 380;
inline constexpr int kMinimumHeight = 95;
inline constexpr int kControlBarHeight = 74;

// The main window's own messages.
inline constexpr UINT kPlayFromStart = 3002;
inline constexpr UINT WM_OPENMEDIA_ASYNC = 3004;
inline constexpr UINT WM_PROCESS_COMMANDLINE = 3005;
// A command line handed over by `WM_COPYDATA`, parsed once the sender has its answer.
inline constexpr UINT kParseHandedOver = WM_APP + 0x10A;
// wParam: the item id of a playlist item that fails before it is opened.
inline constexpr UINT kUnplayableItem = WM_APP + 0x10B;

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
  kInfoLabel,
  kTimeLabel,
  kPanelButton,
  kMenuButton,
};

class ChannelPanel;
class VideoWindow;
class SplitWindow;
class CMiniWindow;
class OptionsDialog;

// The application and its main window: one object for the whole process, on the UI thread.
class PlayerApp : public CSkinWindow, public PlayerEventTarget {
 public:
  PlayerApp();
  ~PlayerApp() override;

  // 1 when the program may run; 0 when start-up ends (after a hand-over, or on a failure).
  bool InitApplication(const char* command_line);
  void UninitApplication();
  int RunMessageLoop();

  void OnPlayerEvent(DISPID id, const LONG* arguments, int count) override;
  void OnPlaylistOperation(int code, INT_PTR argument);

  // What the mini window, the split bar, the panel and the dialogs ask of the application.
  void PlayPause();
  void StopPlayback();
  void SkipForward();
  void SkipBack();
  void PlaylistPrevious();
  void PlaylistNext();
  int PlayMode();
  void SetPlayMode(int mode);
  void OpenFiles(HWND owner);
  void ChangeVolume(int volume);
  void VolumeUp();
  void VolumeDown();
  void SetMute(bool on);
  void ToggleMute();
  void OnMainWindowClose();
  void LeaveMiniMode(bool show_main);
  void OnPanelClosed();
  void OnSplitDragged(int panel_width);
  // The panel's width while embedded and shown, else 0.
  int PanelMinWidth() const;
  bool panel_left() const { return panel_left_; }
  bool play_enabled() const { return play_enabled_; }
  bool live() const { return live_; }
  PlayState state() const { return state_; }
  PlayerMenus& menus() { return menus_; }
  RecentUrls& recent_urls() { return recent_urls_; }
  base::SettingsFile& settings() { return settings_; }
  HWND video_window() const;
  void ShowMenu(HMENU menu, HWND owner, POINT at, UINT flags);

 protected:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void OnActivateApp(bool active) override;
  void OnClose() override;
  void OnSize(int width, int height) override;
  void OnRButtonDown(POINT point) override;
  void OnKeyDown(WPARAM key) override;
  void OnCommand(int command) override;
  void OnElementClick(int id) override;
  void DrawBackground(HDC dc) override;
  void OnMaxMinStatusChanged(MaxMinStatus old) override;
  void OnLayout() override;

 private:
  // Start-up and shutdown.
  bool LoadMainSkin(const std::wstring& folder);
  bool CreateControls();
  bool CreatePlayers();
  bool CreatePlayerWindow(com::Ptr<IOvix>& player, HWND& window);
  void ReleasePlayers();
  void StopAdvertPlayer();
  void PlayAdvertLoading();
  // The controls' events, by the id of the player that sent them.
  void OnPlayerMessage(LONG player_id, LONG message, LONG wparam, LONG lparam);
  void OnMediaOpened(LONG player_id);
  void OnAcquireLicense(LONG player_id);
  void OnClearStatus(LONG player_id);
  void OnBuffering(LONG percent);
  void OnPlayError(LONG player_id);
  void OnPlayStarted(LONG player_id);
  void OnMissCodec(LONG player_id, LONG codec_kind);
  void OnRender(LONG player_id, LONG flag, LONG parameter);
  void ExitApplication();
  void RaiseMainWindowOnClick(const MSG& message);
  void LoadSettings();
  void ApplySettings();
  void WriteSettings();
  RECT NormalPlace() const;
  void SaveSettings();
  void ReportInstallSource();

  // Playback.
  void OnTimerTick();
  // `open_value` is 0 for the reopen after a codec install, else 1.
  bool OpenMedia(const PlayItem& item, int open_value = 1);
  void CloseMedia();
  void OpenFailed(int code);
  // The main player's reason for its last failure; 1 when it cannot tell.
  LONG LastPlayError() const;
  // The main player can position the current item.
  bool Seekable() const;
  // The timed message dialog with the reason, and the next item when it counted down.
  void ShowPlayFailure(int32_t item_id, const std::wstring& reason);
  // The failure of a playlist item that could not be made into a play item; nothing is closed.
  void OnUnplayableItem(int32_t item_id);
  // The main window while it shows, else the mini window.
  HWND MessageOwner() const;
  void UpdatePlayState(PlayState state);
  // The lyric's part of a play state: the lyric window stands in place of the picture.
  void UpdateLyricState();
  bool ShowsLyric() const;
  void OnLyricSeek(WPARAM milliseconds);
  void EnablePlayButton();
  void OnControlClick(int id);
  void PlayRecentFile(size_t index);
  void OpenUrl();
  // Sends the text to `target`'s main window as a command line to parse; empty text sends nothing.
  void CommandLineHandover(HWND target, const std::string& text, bool pending);
  void AddRecentFile(const PlayItem& item);
  void ClearRecentFiles();

  // The codec road and the download control; in player_download.cpp.
  bool CreateKivCtrl();
  // The local play url of an online item from the download control, or nothing.
  std::optional<std::wstring> RequestPlayUrl(const std::string& url);
  // Reports a missing play url for the open numbered `serial`, unless it no longer matters.
  void OnPlayUrlFailed(int serial);
  void OfferCodecInstall();
  void OnCodecUpdateStep(WPARAM serial, LPARAM step);
  void ShowDownloadProgress();
  void GetPreDownloadItemIndex();
  void CallKivCtrlPreDownload(MediaFrom kind, int row);
  void RestartAfterCodecInstall();

  // The main window.
  void LayoutControls(int width, int height);
  void LayoutInfoLine();
  void SizePlayersToVideo();
  void ShowTimeText(LONG position);
  void ClearTimeText();
  void SetInfoText(const std::wstring& text);
  void UpdateInfoText();
  std::wstring GetDisplayName() const;
  void UpdateVolumeIcon();
  void OnMainKeyDown(WPARAM key);
  void OnVideoInput(UINT message, LPARAM value);

  // Modes.
  void UpdateMinSize();
  void SetDockMode(bool dock);
  void SetPanelSide(bool left);
  void ShowPanel(bool visible, bool animate);
  void StashPanel(bool restore);
  bool PanelShown() const;
  void SetFullScreen(bool on);
  void ShowFullScreenControls(bool show);
  void SetVideoScale(int scale);
  void RestoreDefaultPosition();
  void ShowSettingsDialog();
  void EnterMiniMode();
  void SetTopMost(bool on);
  void SetPanelWidth(int width);

  std::unique_ptr<MarletBridge> marlet_;
  std::unique_ptr<Statistics> statistics_;
  std::unique_ptr<CommandLine> command_line_;
  std::unique_ptr<VideoWindow> video_;
  std::unique_ptr<ChannelPanel> panel_;
  std::unique_ptr<SplitWindow> split_;
  std::unique_ptr<CMiniWindow> mini_;
  std::unique_ptr<OptionsDialog> options_;
  com::Ptr<IFennick> fennick_;
  LyricWindow lyric_window_;
  std::unique_ptr<ContentQuery> content_query_;
  bool silent_update_done_ = false;
  com::Ptr<PlayerEventSink> events_;
  com::Ptr<IOvix> player_;
  // The main player's later interfaces; each may be missing.
  com::Ptr<IOvix2> player2_;
  com::Ptr<IOvix3> player3_;
  com::Ptr<IOvix4> player4_;
  com::Ptr<IConnectionPoint> point_;
  std::unique_ptr<DownloadControl> kiv_;
  std::unique_ptr<CodecUpdate> codec_update_;
  LONG missing_codec_kind_ = 0;
  int open_value_ = 1;
  int KivCallLevel = 0;
  std::wstring download_error_;
  int32_t real_player_version_ = 0;
  DWORD cookie_ = 0;
  HWND player_window_ = nullptr;
  // The second instance, which only ever shows the loading animation while an item opens.
  com::Ptr<IOvix> advert_;
  com::Ptr<IConnectionPoint> advert_point_;
  DWORD advert_cookie_ = 0;
  HWND advert_window_ = nullptr;
  // The current item is TV or radio: it cannot pause, and its time runs from its first start.
  bool live_ = false;
  DWORD live_start_tick_ = 0;
  // Set at each open until the first report of a whole buffer.
  bool opening_advert_ = false;
  bool buffering_ = false;

  std::wstring skin_folder_;
  std::wstring settings_path_;
  base::SettingsFile settings_;
  bool settings_saved_ = false;
  RecentFiles recent_files_;
  RecentUrls recent_urls_;
  PlayerMenus menus_;
  std::string saved_command_line_;
  // Handed-over command lines, oldest first, that wait for `kParseHandedOver`.
  std::deque<std::string> handed_over_;
  // Set when the program hands its own command line to itself: the first playback then takes the
  // picture's size.
  bool command_line_pending_ = false;
  bool marlet_started_ = false;
  bool command_line_posted_ = false;
  bool exit_requested_ = false;

  PlayState state_ = PlayState::kNone;
  PlayItem current_{};
  PlayItem queued_{};
  bool open_queued_ = false;
  // Counts opens, so that a failure dialog knows whether another item opened while it was shown.
  int open_serial_ = 0;
  // Set by each open; the first start of playback reports how long the open took.
  bool open_time_pending_ = false;
  bool play_enabled_ = false;
  bool position_refreshed_ = false;
  int tick_ = 0;
  int skip_step_ = 5;
  int muted_volume_ = -1;
  ScreenSaverGuard screen_saver_;

  // Window modes.
  bool dock_mode_ = true;
  bool panel_left_ = true;
  bool full_screen_ = false;
  int full_controls_height_ = 0;
  bool full_controls_shown_ = false;
  RECT normal_rect_{};
  bool remembered_panel_visible_ = false;
  bool panel_stashed_ = false;
  bool resizing_by_program_ = false;
  POINT still_cursor_{-1, -1};
  int still_ticks_ = 0;
  bool hovering_ = false;
  DWORD last_press_time_ = 0;
  POINT last_press_{};
  bool cursor_hidden_ = false;

  // Pictures, by name, loaded from the skin folder.
  SkinImage play_, pause_, stop_, prev_, next_, open_, config_, mini_mode_, screen_;
  SkinImage seek_bar_, sound_full_, sound_big_, sound_small_, sound_zero_, silent_;
  SkinImage size_left_, size_right_, menu_picture_, separator_;
  SkinImage control_left_, control_left_round_, control_right_, control_right_round_, control_mid_;
  SkinImage info_left_, info_mid_, info_right_, seek_bg_left_, seek_bg_mid_, seek_bg_right_;
  SkinImage bar_left_, bar_right_, size_area_;

  CSkinFadeButton play_button_;
  CSkinButton stop_button_, prev_button_, next_button_, open_button_, config_button_, mini_button_,
      screen_button_, mute_button_, menu_button_, panel_button_;
  CSkinSeekBar seek_, volume_bar_;
  CSkinScrollLabel info_label_;
  CSkinLabel time_label_;

  MainMetrics metrics_;
  MainLayout layout_;
  RECT info_box_{};
  HICON big_icon_ = nullptr;
  HICON small_icon_ = nullptr;
};

}  // namespace ovix::player
