#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <cstdlib>

#include "common/base/format.h"
#include "common/base/text.h"
#include "common/interfaces/cantil.h"
#include "common/interfaces/marlet_exports.h"
#include "player/app/debug_log.h"
#include "player/app/player_app.h"
#include "player/playback/media_names.h"
#include "player/res/resource_ids.h"
#include "player/skin/volume_level.h"
#include "player/window/channel_panel.h"
#include "player/window/mini_window.h"
#include "player/window/split_window.h"
#include "player/window/video_window.h"

// The main window's side of the application: its skin, controls, layout, texts, volume and input.
namespace ovix::player {
namespace {

constexpr COLORREF kActiveCaption = 0x323232;
constexpr COLORREF kInactiveCaption = 0x787878;
constexpr COLORREF kInfoText = 0xFAC896;
constexpr COLORREF kTimeText = 0xFFFFFF;
constexpr int kVolumeStep = 5;

std::wstring FormatTime(int seconds) {
  return base::Format(L"%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

// Copies pictures of a window's background into place: three pieces, the middle one stretched.
void DrawThree(HDC dc, const SkinImage& left, const SkinImage& mid, const SkinImage& right,
               const RECT& area) {
  left.Stretch(dc, RECT{area.left, area.top, area.left + left.width(), area.bottom});
  mid.StretchColumn(
      dc, RECT{area.left + left.width(), area.top, area.right - right.width(), area.bottom}, 0);
  right.Stretch(dc, RECT{area.right - right.width(), area.top, area.right, area.bottom});
}

}  // namespace

bool PlayerApp::LoadMainSkin(const std::wstring& folder) {
  if (!menus_.Load(kTitle)) return false;
  struct Picture {
    SkinImage* image;
    const wchar_t* name;
    int frames;
    bool masked;
    int leading_columns = 0;
  };
  // Buttons carry a mask and four states; the seek bar's strip six track columns before them.
  const Picture pictures[] = {
      {&play_, L"PlayButton", 4, true},
      {&pause_, L"PauseButton", 4, true},
      {&stop_, L"StopButton", 4, true},
      {&prev_, L"PrevButton", 4, true},
      {&next_, L"NextButton", 4, true},
      {&open_, L"OpenButton", 4, true},
      {&config_, L"ConfigButton", 4, true},
      {&mini_mode_, L"MiniModeButton", 4, true},
      {&screen_, L"ScreenButton", 4, true},
      {&seek_bar_, L"SeekBar", 4, true, 6},
      {&sound_full_, L"SoundButtonFull", 4, true},
      {&sound_big_, L"SoundButtonBig", 4, true},
      {&sound_small_, L"SoundButtonSmall", 4, true},
      {&sound_zero_, L"SoundButtonZero", 4, true},
      {&silent_, L"SilentButton", 4, true},
      {&size_left_, L"SizeLeftButton", 4, true},
      {&size_right_, L"SizeRightButton", 4, true},
      {&menu_picture_, L"MenuButton", 4, true},
      {&separator_, L"MenuSeparator", 1, false},
      {&control_left_, L"PlayControlLeft", 1, false},
      {&control_left_round_, L"PlayControlLeftRound", 1, false},
      {&control_right_, L"PlayControlRight", 1, false},
      {&control_right_round_, L"PlayControlRightRound", 1, false},
      {&control_mid_, L"PlayControlMid", 1, false},
      {&info_left_, L"InfoLeft", 1, false},
      {&info_right_, L"InfoRight", 1, false},
      {&info_mid_, L"InfoMid", 1, false},
      {&seek_bg_left_, L"SeekBarBgLeft", 1, false},
      {&seek_bg_right_, L"SeekBarBgRight", 1, false},
      {&seek_bg_mid_, L"SeekBarBgMid", 1, false},
      {&bar_left_, L"SeekBarLeft", 1, false},
      {&bar_right_, L"SeekBarRight", 1, false},
      {&size_area_, L"SizeArea", 1, false},
  };
  for (const auto& picture : pictures) {
    if (!picture.image->Load(folder + picture.name + L".bmp", picture.frames, picture.masked,
                             picture.leading_columns))
      return false;
  }
  // The split bar's pictures are the split window's; they are part of the same skin.
  if (!SplitWindow::LoadSkin(folder)) return false;
  const auto size = [](const SkinImage& image) { return SIZE{image.width(), image.height()}; };
  metrics_.top_height = frame().top_height;
  metrics_.bottom_height = kControlBarHeight;
  metrics_.play = size(play_);
  metrics_.stop = size(stop_);
  metrics_.prev = size(prev_);
  metrics_.next = size(next_);
  metrics_.open = size(open_);
  metrics_.config = size(config_);
  metrics_.mini = size(mini_mode_);
  metrics_.screen = size(screen_);
  metrics_.mute = size(sound_full_);
  metrics_.cap = size(bar_left_);
  metrics_.info_height = info_left_.height();
  metrics_.bar_height = seek_bar_.height();
  metrics_.panel_button = size(size_left_);
  big_icon_ = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_MAIN),
                                            IMAGE_ICON, 32, 32, LR_SHARED));
  small_icon_ = static_cast<HICON>(LoadImageW(
      GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_SMALL), IMAGE_ICON, 16, 16, LR_SHARED));
  return true;
}

bool PlayerApp::CreateControls() {
  const ButtonRow buttons[] = {
      {&play_button_, kPlayButton, &play_, L"播放"},
      {&stop_button_, kStopButton, &stop_, L"停止"},
      {&prev_button_, kPrevButton, &prev_, L"上一节目"},
      {&next_button_, kNextButton, &next_, L"下一节目"},
      {&open_button_, kOpenButton, &open_, L"打开"},
      {&config_button_, kConfigButton, &config_, L"设置"},
      {&mini_button_, kMiniButton, &mini_mode_, L"切换至迷你模式"},
      {&screen_button_, kScreenButton, &screen_, L"窗口/全屏切换"},
  };
  bool made = CreateButtons(window(), elements(), buttons);
  made &= seek_.Create(window(), kSeekBar, &seek_bar_);
  seek_.SetDragOffset(-3);
  seek_.SetMax(0);
  seek_.SetPos(0);
  elements().Add(&seek_);
  made &= mute_button_.Create(window(), kMuteButton, &sound_full_);
  mute_button_.SetToolTip(L"静音");
  elements().Add(&mute_button_);
  made &= volume_bar_.Create(window(), kVolumeBar, &seek_bar_);
  volume_bar_.SetDragOffset(-3);
  volume_bar_.SetWidth(70);
  volume_bar_.SetMax(100);
  volume_bar_.SetBufferedPos(0);
  volume_bar_.SetToolTip(L"音量调节");
  elements().Add(&volume_bar_);
  made &= menu_button_.Create(window(), kMenuButton, &menu_picture_);
  menu_button_.SetToolTip(L"主菜单");
  elements().Add(&menu_button_);
  made &= info_label_.Create(window(), kInfoLabel);
  info_label_.SetColor(kInfoText);
  elements().Add(&info_label_);
  made &= time_label_.Create(window(), kTimeLabel);
  time_label_.SetColor(kTimeText);
  elements().Add(&time_label_);
  made &= panel_button_.Create(window(), kPanelButton, &size_left_);
  elements().Add(&panel_button_);
  return made;
}

HWND PlayerApp::video_window() const {
  return video_ ? video_->window() : nullptr;
}

void PlayerApp::OnActivateApp(bool active) {
  SetCaptionColor(active ? kActiveCaption : kInactiveCaption);
}

void PlayerApp::OnClose() {
  OnMainWindowClose();
}

void PlayerApp::OnSize(int width, int height) {
  if (full_screen_) return;
  CSkinWindow::OnSize(width, height);
  // A resize by hand ends the native, double and full-screen marks; a panel change does not.
  if (!resizing_by_program_) menus_.CheckSizeItems(0);
}

void PlayerApp::OnRButtonDown(POINT) {
  POINT at{};
  GetCursorPos(&at);
  ShowMenu(menus_.main_popup(), window(), at, TPM_RIGHTBUTTON);
}

void PlayerApp::ShowMenu(HMENU menu, HWND owner, POINT at, UINT flags) {
  HideToolTip();
  // The owner must be in front, or the menu would not close when the user clicks elsewhere.
  SetForegroundWindow(owner);
  TrackPopupMenu(menu, flags, at.x, at.y, 0, owner, nullptr);
  PostMessageW(owner, WM_NULL, 0, 0);
}

void PlayerApp::OnElementClick(int id) {
  CSkinWindow::OnElementClick(id);
  OnControlClick(id);
}

bool PlayerApp::PanelShown() const {
  return (panel_ && panel_->window() && IsWindowVisible(panel_->window())) ||
         menus_.panel_checked();
}

int PlayerApp::PanelMinWidth() const {
  return ChannelPanel::kMinWidth;
}

void PlayerApp::OnLayout() {
  if (!video_) return;
  const int w = width();
  const int h = height();
  menu_button_.MoveTo(minimize_button().x() - menu_button_.width() - 10, minimize_button().y());
  const bool embedded_panel = !dock_mode_ && !full_screen_ && PanelShown();
  if (embedded_panel && w - kMinimumWidth < panel_->width())
    SetPanelWidth(std::max(w - kMinimumWidth, 0));
  MainMetrics metrics = metrics_;
  metrics.panel_width = embedded_panel ? panel_->width() : 0;
  metrics.panel_left = panel_left_;
  if (full_screen_) {
    // The control bar spans the screen's bottom; the picture takes the rest, or all of it while
    // the controls are hidden.
    layout_ = LayOutMain(w + 10, h, metrics);
    for (RECT* rect : {&layout_.play, &layout_.stop, &layout_.prev, &layout_.next, &layout_.open,
                       &layout_.config, &layout_.mini, &layout_.screen, &layout_.seek,
                       &layout_.mute, &layout_.volume, &layout_.info})
      OffsetRect(rect, -5, 0);
    layout_.video = RECT{0, 0, w, h - full_controls_height_};
  } else {
    layout_ = LayOutMain(w, h, metrics);
  }
  const RECT& v = layout_.video;
  MoveWindow(video_->window(), v.left, v.top, v.right - v.left, v.bottom - v.top, TRUE);
  if (embedded_panel) {
    const RECT& p = layout_.panel;
    MoveWindow(panel_->window(), p.left, p.top, p.right - p.left, p.bottom - p.top, TRUE);
    const RECT& s = layout_.split;
    if (split_)
      MoveWindow(split_->window(), s.left, s.top, s.right - s.left, s.bottom - s.top, TRUE);
  }
  panel_button_.MoveTo(layout_.panel_button.left, layout_.panel_button.top);
  SizePlayersToVideo();
  LayoutControls(w, h);
}

void PlayerApp::LayoutControls(int, int) {
  const auto place = [](CSkinElement& element, const RECT& rect) {
    element.MoveTo(rect.left, rect.top);
  };
  place(play_button_, layout_.play);
  place(stop_button_, layout_.stop);
  place(prev_button_, layout_.prev);
  place(next_button_, layout_.next);
  place(open_button_, layout_.open);
  place(config_button_, layout_.config);
  place(mini_button_, layout_.mini);
  place(screen_button_, layout_.screen);
  place(volume_bar_, layout_.volume);
  place(mute_button_, layout_.mute);
  place(seek_, layout_.seek);
  seek_.SetWidth(layout_.seek.right - layout_.seek.left);
  info_box_ = layout_.info;
  LayoutInfoLine();
}

void PlayerApp::LayoutInfoLine() {
  SIZE size{};
  {
    const ui::ClientDc dc(window());
    size = time_label_.MeasureText(dc);
  }
  const bool changed = size.cx != time_label_.width() || size.cy != time_label_.height();
  time_label_.SetSize(size.cx, size.cy);
  const int y = info_box_.top + (info_left_.height() - size.cy) / 2;
  time_label_.MoveTo(info_box_.right - size.cx - 8, y);
  info_label_.MoveTo(info_box_.left + 8, y);
  info_label_.SetSize(std::max<int>(0, info_box_.right - info_box_.left - size.cx - 20), size.cy);
  if (changed) PaintWindow();
}

void PlayerApp::SizePlayersToVideo() {
  if (video_) video_->SetExtraHeight(full_controls_height_);
}

void PlayerApp::DrawBackground(HDC dc) {
  const int h = height();
  separator_.Draw(dc, minimize_button().x() - 5, minimize_button().y() + 5);
  const RECT& v = layout_.video;
  const bool embedded_panel = !dock_mode_ && PanelShown() && !full_screen_;
  int x0 = v.left - 4;
  int x1 = v.right + 4;
  if (full_screen_) {
    x0 = 0;
    x1 = width();
  }
  int y0 = h - control_left_.height();
  // A window lower than the control area's picture shows only its bottom rows.
  int cut = 0;
  if (y0 < v.top && !full_screen_) {
    cut = v.top - y0;
    y0 = v.top;
  }
  const SkinImage& left = embedded_panel && panel_left_ ? control_left_ : control_left_round_;
  const SkinImage& right = embedded_panel && !panel_left_ ? control_right_ : control_right_round_;
  const RECT control{x0, y0 - cut, x1, h};
  {
    const ui::UniqueRegion clip(CreateRectRgn(x0, y0, x1, h));
    SelectClipRgn(dc, clip.get());
    DrawThree(dc, left, control_mid_, right, control);
    SelectClipRgn(dc, nullptr);
  }
  if (!full_screen_)
    DrawThree(dc, seek_bg_left_, seek_bg_mid_, seek_bg_right_,
              RECT{v.left, v.bottom, v.right, v.bottom + seek_bg_left_.height()});
  for (const CSkinSlider* bar :
       {static_cast<const CSkinSlider*>(&seek_), static_cast<const CSkinSlider*>(&volume_bar_)}) {
    bar_left_.Draw(dc, bar->x() - bar_left_.width(), bar->y());
    bar_right_.Draw(dc, bar->x() + bar->width(), bar->y());
  }
  DrawThree(
      dc, info_left_, info_mid_, info_right_,
      RECT{info_box_.left, info_box_.top, info_box_.right, info_box_.top + info_left_.height()});
  if (!full_screen_ && (dock_mode_ || panel_left_ || !PanelShown()))
    size_area_.Draw(dc, x1 - 5 - size_area_.width(), h - 5 - size_area_.height());
}

void PlayerApp::ShowTimeText(LONG position) {
  LONG duration = 0;
  if (player_) player_->GetDuration(&duration);
  // A live stream's position says little: its time runs from its first start.
  const LONG seconds =
      live_ ? (live_start_tick_ ? LONG((GetTickCount() - live_start_tick_) / 1000) : 0)
            : position / 10;
  const std::wstring elapsed = FormatTime(seconds);
  time_label_.SetText(duration >= 10 ? elapsed + L" / " + FormatTime(duration / 10) : elapsed);
  LayoutInfoLine();
  const RECT area = time_label_.rect();
  InvalidateRect(window(), &area, FALSE);
}

void PlayerApp::ClearTimeText() {
  time_label_.SetText(L"");
  LayoutInfoLine();
  PaintWindow();
}

void PlayerApp::SetInfoText(const std::wstring& text) {
  info_label_.SetText(text);
  if (mini_) mini_->SetMiniInfoText(text);
  PaintWindow();
}

std::wstring PlayerApp::GetDisplayName() const {
  std::string name = current_.display_name;
  if (name.empty()) name = NameFromPathOrUrl(current_.url);
  return base::ToWide(name);
}

void PlayerApp::UpdateInfoText() {
  std::wstring text =
      base::Format(state_ == PlayState::kPlaying ? L"正在播放: %ls" : L"暂停播放: %ls",
                   GetDisplayName().c_str());
  if (current_.file_size > 0)
    text += base::Format(L"  大小: %.2fMB", double(current_.file_size) / 1048576);
  if (content_query_ && content_query_->audio() && !content_query_->known_singer().empty())
    text += L"  演唱: " + content_query_->known_singer();
  SetInfoText(text);
}

void PlayerApp::ChangeVolume(int volume) {
  volume = std::clamp(volume, 0, 100);
  volume_bar_.SetPos(volume);
  if (player_) player_->SetVolume(volume);
  UpdateVolumeIcon();
  if (mini_) mini_->SetMiniVolume(volume);
}

void PlayerApp::VolumeUp() {
  if (menus_.mute_checked()) SetMute(false);
  ChangeVolume(volume_bar_.GetPos() + kVolumeStep);
}

void PlayerApp::VolumeDown() {
  if (menus_.mute_checked()) SetMute(false);
  ChangeVolume(volume_bar_.GetPos() - kVolumeStep);
}

void PlayerApp::UpdateVolumeIcon() {
  const SkinImage& icon = PictureOf(VolumeLevelOf(volume_bar_.GetPos()), sound_zero_, sound_small_,
                                    sound_big_, sound_full_);
  if (mute_button_.image() == &icon || menus_.mute_checked()) return;
  mute_button_.SetBitmap(&icon);
  const RECT area = mute_button_.rect();
  InvalidateRect(window(), &area, FALSE);
}

void PlayerApp::SetMute(bool on) {
  menus_.CheckMuteItems(on);
  if (on) {
    muted_volume_ = volume_bar_.GetPos();
    if (player_) player_->SetVolume(0);
    mute_button_.SetBitmap(&silent_);
  } else {
    if (player_) player_->SetVolume(muted_volume_ >= 0 ? muted_volume_ : volume_bar_.GetPos());
    muted_volume_ = -1;
    mute_button_.SetBitmap(&PictureOf(VolumeLevelOf(volume_bar_.GetPos()), sound_zero_,
                                      sound_small_, sound_big_, sound_full_));
  }
  PaintWindow();
  if (mini_) mini_->SetMiniMute(on);
}

void PlayerApp::ToggleMute() {
  SetMute(!menus_.mute_checked());
}

void PlayerApp::OnMainKeyDown(WPARAM key) {
  struct CtrlKey {
    WPARAM key;
    int command;
  };
  static constexpr CtrlKey kCtrlKeys[] = {
      {'M', ID_MUTE},          {'O', ID_FILE_OPEN},
      {'P', ID_PLAY_PAUSE},    {'R', ID_VIEW_DEFAULT_POSITION},
      {'S', ID_PLAY_STOP},     {'T', ID_VIEW_TOP_MOST},
      {'U', ID_FILE_OPEN_URL}, {'W', ID_FILE_CLOSE},
  };
  if (GetKeyState(VK_CONTROL) < 0) {
    for (const auto& row : kCtrlKeys) {
      if (row.key == key) OnCommand(row.command);
    }
    return;
  }
  switch (key) {
    case VK_ESCAPE:
      SetFullScreen(false);
      break;
    case VK_SPACE:
      PlayPause();
      break;
    case VK_UP:
      VolumeUp();
      break;
    case VK_DOWN:
      VolumeDown();
      break;
    default:
      break;
  }
}

void PlayerApp::OnVideoInput(UINT message, LPARAM value) {
  switch (message) {
    case WM_LBUTTONDOWN: {
      SetFocus(window());
      // The picture's own window may take no double clicks: two presses in the system's time and
      // place count as one.
      const DWORD now = GetMessageTime();
      const POINT at{static_cast<short>(LOWORD(value)), static_cast<short>(HIWORD(value))};
      const bool twice = last_press_time_ != 0 && now - last_press_time_ <= GetDoubleClickTime() &&
                         std::abs(at.x - last_press_.x) <= GetSystemMetrics(SM_CXDOUBLECLK) &&
                         std::abs(at.y - last_press_.y) <= GetSystemMetrics(SM_CYDOUBLECLK);
      last_press_time_ = twice ? 0 : now;
      last_press_ = at;
      if (twice) OnCommand(ID_VIEW_FULL_SCREEN);
      break;
    }
    case WM_LBUTTONDBLCLK:
      last_press_time_ = 0;
      OnCommand(ID_VIEW_FULL_SCREEN);
      break;
    case WM_RBUTTONDOWN: {
      POINT at{};
      GetCursorPos(&at);
      ShowMenu(menus_.video_popup(), window(), at, TPM_RIGHTBUTTON);
      break;
    }
    case WM_KEYDOWN:
      OnMainKeyDown(WPARAM(value));
      break;
    case WM_SYSKEYDOWN:
      if (value == VK_RETURN) OnCommand(ID_VIEW_FULL_SCREEN);
      if (value == '1') OnCommand(ID_VIEW_NATIVE_SIZE);
      if (value == '2') OnCommand(ID_VIEW_DOUBLE_SIZE);
      break;
    default:
      break;
  }
}

void PlayerApp::OnKeyDown(WPARAM key) {
  OnMainKeyDown(key);
}

LRESULT PlayerApp::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_TIMER:
      if (wparam == kTickTimer) OnTimerTick();
      return 0;
    case WM_MEASUREITEM:
      if (wparam == 0) {
        menus_.MeasureMenuItem(*reinterpret_cast<MEASUREITEMSTRUCT*>(lparam));
        return TRUE;
      }
      break;
    case WM_DRAWITEM:
      if (wparam == 0) {
        menus_.DrawMenuItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
        return TRUE;
      }
      break;
    case WM_MOUSEMOVE:
      // Full screen: the controls come back when the mouse moves.
      if (full_screen_ && !full_controls_shown_) ShowFullScreenControls(true);
      break;
    case WM_COPYDATA: {
      const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
      if (!data || !data->lpData || data->cbData == 0) return 0;
      // Read within cbData: the sender's text need not be terminated.
      const std::string text(static_cast<const char*>(data->lpData),
                             strnlen(static_cast<const char*>(data->lpData), data->cbData));
      // The sender waits until this returns, and the items may lead to an open or a failure
      // dialog, so the line is parsed once it has its answer.
      handed_over_.push_back(text);
      PostMessageW(window(), kParseHandedOver, 0, 0);
      return 1;
    }
    case kParseHandedOver:
      if (!handed_over_.empty()) {
        const std::string text = std::move(handed_over_.front());
        handed_over_.pop_front();
        command_line_->ParseCommandLine(text.c_str());
      }
      return 0;
    case kUnplayableItem:
      OnUnplayableItem(int32_t(uint32_t(wparam)));
      return 0;
    case WM_DROPFILES: {
      const auto drop = reinterpret_cast<HDROP>(wparam);
      const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
      int first_row = -1;
      for (UINT i = 0; i < count; ++i) {
        wchar_t path[MAX_PATH] = {};
        DragQueryFileW(drop, i, path, MAX_PATH);
        const DWORD attributes = GetFileAttributesW(path);
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
          continue;
        const int row = marlet_->AddPlaylistItem(base::ToNarrow(path), "");
        if (first_row == -1) first_row = row;
      }
      DragFinish(drop);
      if (first_row > 0) marlet_->PlayPlaylistItem(first_row);
      return 0;
    }
    case WM_PROCESS_COMMANDLINE:
      DebugLog("OVIX: Handle WM_PROCESS_COMMANDLINE message.");
      CommandLineHandover(window(), saved_command_line_, true);
      return 0;
    case WM_OPENMEDIA_ASYNC:
      DebugLog("OVIX: Handle WM_OPENMEDIA_ASYNC message, call OpenMedia().");
      OpenMedia(queued_);
      return 0;
    case kPlayFromStart:
      if (player_) player_->SetPosition(0);
      return 0;
    case WM_VIDEO_INPUT:
      OnVideoInput(UINT(wparam), lparam);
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
    case WM_COMMAND:
      // Commands arrive from menus, accelerators and the split bar alike.
      OnCommand(LOWORD(wparam));
      if (IsWindowVisible(window()) && GetFocus() != window() && !full_screen_) SetFocus(window());
      return 0;
  }
  return CSkinWindow::HandleMessage(message, wparam, lparam);
}

}  // namespace ovix::player
