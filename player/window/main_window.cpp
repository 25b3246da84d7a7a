#include <windows.h>

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>

#include "common/base/format.h"
#include "common/base/text.h"
#include "common/interfaces/marlet_exports.h"
#include "common/ui/paint.h"
#include "player/app/debug_log.h"
#include "player/app/player_app.h"
#include "player/window/channel_panel.h"
#include "player/window/video_window.h"

// The main window's side of the application: its skin, controls, painting and input.
namespace ovix::player {
namespace {

constexpr int kFrame = 5;
constexpr int kCaptionHeight = 21;
constexpr COLORREF kCaptionText = RGB(0x32, 0x32, 0x32);
constexpr COLORREF kInfoText = 0xFAC896;
constexpr COLORREF kTimeText = 0xFFFFFF;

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
      if ((state_ == PlayState::kPlaying || state_ == PlayState::kPaused) && seek_.maximum >= 1)
        player_->SetPosition(seek_.position);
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

void PlayerApp::ShowTimeText(LONG position) {
  LONG duration = 0;
  if (player_) player_->GetDuration(&duration);
  const std::wstring elapsed = FormatTime(position / 10);
  time_text_ = duration >= 10 ? elapsed + L" / " + FormatTime(duration / 10) : elapsed;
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
    case WM_CLOSE:
      ExitApplication();
      return 0;
  }
  return ui::Window::HandleMessage(message, wparam, lparam);
}

}  // namespace ovix::player
