#include "player/window/mini_window.h"

#include "player/app/player_app.h"
#include "player/res/resource_ids.h"
#include "player/skin/volume_level.h"

namespace ovix::player {
namespace {

enum MiniControl {
  kMiniClose = 2000,
  kMiniMinimize,
  kMiniRestore,
  kMiniPlay,
  kMiniStop,
  kMiniPrev,
  kMiniNext,
  kMiniMute,
  kMiniVolume,
  kMiniInfo,
};

constexpr COLORREF kInfoText = 0xFAC896;

struct PlayModeItem {
  int mode;
  UINT command;
};
constexpr PlayModeItem kPlayModeItems[] = {
    {0, ID_MODE_LOOP},   {1, ID_MODE_RANDOM},      {2, ID_MODE_SEQUENTIAL},
    {3, ID_MODE_SINGLE}, {4, ID_MODE_SINGLE_LOOP},
};

}  // namespace

bool CMiniWindow::LoadMiniSkin(const std::wstring& folder) {
  struct Picture {
    SkinImage* image;
    const wchar_t* name;
    bool button;
  };
  const Picture pictures[] = {
      {&mini_, L"Mini", false},
      {&close_, L"MiniClose", true},
      {&minimize_, L"MiniMin", true},
      {&restore_, L"MiniRestore", true},
      {&play_, L"MiniPlay", true},
      {&pause_, L"MiniPause", true},
      {&stop_, L"MiniStop", true},
      {&prev_, L"MiniPrev", true},
      {&next_, L"MiniNext", true},
      {&sound_full_, L"MiniSoundFull", true},
      {&sound_big_, L"MiniSoundBig", true},
      {&sound_small_, L"MiniSoundSmall", true},
      {&sound_zero_, L"MiniSoundZero", true},
      {&silent_, L"MiniSilent", true},
      {&show_sound_, L"MiniShowSound", true},
      {&info_left_, L"MiniInfoLeft", false},
      {&info_right_, L"MiniInfoRight", false},
      {&info_mid_, L"MiniInfoMid", false},
  };
  for (const auto& picture : pictures) {
    if (!picture.image->Load(folder + picture.name + L".bmp", picture.button ? 4 : 1,
                             picture.button))
      return false;
  }
  return true;
}

bool CMiniWindow::CreateMiniWindow(const std::wstring& skin_folder) {
  if (!CreateSkinWindow(skin_folder, nullptr, false, false, false)) return false;
  if (!LoadMiniSkin(skin_folder)) return false;
  SetMinSize(mini_.width(), mini_.height());
  SetWindowPos(window(), HWND_TOPMOST, 0, 0, mini_.width(), mini_.height(),
               SWP_NOMOVE | SWP_NOACTIVATE);
  SetResizable(false);
  const ButtonRow buttons[] = {
      {&close_button_, kMiniClose, &close_, L"关闭"},
      {&minimize_button_, kMiniMinimize, &minimize_, L"最小化"},
      {&restore_button_, kMiniRestore, &restore_, L"切换至正常模式"},
      {&play_button_, kMiniPlay, &play_, L"播放"},
      {&stop_button_, kMiniStop, &stop_, L"停止"},
      {&prev_button_, kMiniPrev, &prev_, L"上一节目"},
      {&next_button_, kMiniNext, &next_, L"下一节目"},
      {&mute_button_, kMiniMute, &sound_full_, L"静音"},
      {&volume_button_, kMiniVolume, &show_sound_, L"音量调节"},
  };
  if (!CreateButtons(window(), elements(), buttons)) return false;
  if (!info_label_.Create(window(), kMiniInfo)) return false;
  info_label_.SetColor(kInfoText);
  elements().Add(&info_label_);
  if (!popup_.CreateVolumePopup(skin_folder, [this] { OnMiniVolumeChanged(); })) return false;
  popup_.SetMax(100);
  small_icon_ = static_cast<HICON>(LoadImageW(
      GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_SMALL), IMAGE_ICON, 16, 16, LR_SHARED));
  created_ = true;
  Relayout();
  return true;
}

void CMiniWindow::DrawFrame(HDC dc) {
  mini_.Draw(dc, 0, 0);
  if (small_icon_) DrawIconEx(dc, 6, 7, small_icon_, 16, 16, 0, nullptr, DI_NORMAL);
}

void CMiniWindow::DrawBackground(HDC dc) {
  const RECT& r = info_bar_;
  info_left_.Draw(dc, r.left, r.top);
  info_right_.Draw(dc, r.right - info_right_.width(), r.top);
  info_mid_.StretchColumn(dc,
                          RECT{r.left + info_left_.width(), r.top, r.right - info_right_.width(),
                               r.top + info_left_.height()},
                          0);
}

void CMiniWindow::OnLayout() {
  if (!created_) return;
  const int w = width();
  int x = w - close_button_.width() - 6;
  close_button_.MoveTo(x, 2);
  const auto left_of = [&x](CSkinButton& button, int gap, int y) {
    x -= gap + button.width();
    button.MoveTo(x, y);
  };
  left_of(restore_button_, 1, 2);
  left_of(minimize_button_, 1, 2);
  left_of(volume_button_, 1, 4);
  left_of(mute_button_, 0, 4);
  left_of(next_button_, 3, 4);
  left_of(prev_button_, 0, 4);
  left_of(stop_button_, 3, 4);
  left_of(play_button_, 3, 4);
  const int top = play_button_.y() - 1;
  info_bar_ = RECT{30, top, play_button_.x() - 6, top + info_left_.height()};
  info_label_.SetSize(play_button_.x() - 46, info_left_.height() - 4);
  info_label_.MoveTo(35, top + 2);
}

void CMiniWindow::OnClose() {
  app_.LeaveMiniMode(false);
  PostMessageW(app_.window(), WM_CLOSE, 0, 0);
}

void CMiniWindow::OnKeyDown(WPARAM key) {
  if (key == VK_SPACE) app_.PlayPause();
}

void CMiniWindow::CheckPlayModeItems() {
  HMENU menu = app_.menus().mini_popup();
  const int mode = app_.PlayMode();
  for (const auto& item : kPlayModeItems)
    PlayerMenus::SetMenuCheck(menu, item.command, item.mode == mode, true);
}

void CMiniWindow::OnRButtonDown(POINT) {
  CheckPlayModeItems();
  POINT at{};
  GetCursorPos(&at);
  app_.ShowMenu(app_.menus().mini_popup(), window(), at, TPM_RECURSE | TPM_RIGHTBUTTON);
}

void CMiniWindow::OnCommand(int command) {
  switch (command) {
    case ID_FILE_EXIT:
      OnClose();
      break;
    case ID_FILE_OPEN:
      app_.OpenFiles(window());
      break;
    case ID_PLAY_PAUSE:
      app_.PlayPause();
      break;
    case ID_PLAY_STOP:
      app_.StopPlayback();
      break;
    case ID_VOLUME_UP:
      app_.VolumeUp();
      break;
    case ID_VOLUME_DOWN:
      app_.VolumeDown();
      break;
    case ID_MUTE:
      app_.ToggleMute();
      break;
    case ID_VIEW_MINI_MODE:
      app_.LeaveMiniMode(true);
      break;
    case ID_SKIP_FORWARD:
      app_.SkipForward();
      break;
    case ID_SKIP_BACK:
      app_.SkipBack();
      break;
    default:
      for (const auto& item : kPlayModeItems) {
        if (UINT(command) == item.command) app_.SetPlayMode(item.mode);
      }
      break;
  }
  PaintWindow();
}

void CMiniWindow::OnElementClick(int id) {
  CSkinWindow::OnElementClick(id);
  switch (id) {
    case kMiniClose:
      OnClose();
      break;
    case kMiniMinimize:
      SetMaxMinStatus(MaxMinStatus::kMinimized);
      break;
    case kMiniRestore:
      app_.LeaveMiniMode(true);
      break;
    case kMiniPlay:
      app_.PlayPause();
      break;
    case kMiniStop:
      app_.StopPlayback();
      break;
    case kMiniPrev:
      app_.PlaylistPrevious();
      break;
    case kMiniNext:
      app_.PlaylistNext();
      break;
    case kMiniMute:
      app_.SetMute(mute_button_.image() != &silent_);
      break;
    case kMiniVolume:
      HideToolTip();
      popup_.ShowVolumePopup(window(), volume_button_);
      break;
  }
  PaintWindow();
}

void CMiniWindow::UpdateMiniPlayState(PlayState state, bool live, bool play_enabled) {
  if (!created_) return;
  switch (state) {
    case PlayState::kReady:
      if (!live) play_button_.SetBitmap(&play_);
      play_button_.SetEnabled(!live && play_enabled);
      stop_button_.SetEnabled(false);
      break;
    case PlayState::kPlaying:
      play_button_.SetBitmap(&pause_);
      play_button_.SetEnabled(true);
      stop_button_.SetEnabled(true);
      break;
    case PlayState::kPaused:
      play_button_.SetBitmap(&play_);
      play_button_.SetEnabled(true);
      stop_button_.SetEnabled(true);
      break;
    default:
      break;
  }
  PaintWindow();
}

void CMiniWindow::SetMiniInfoText(const std::wstring& text) {
  info_label_.SetText(text);
  PaintWindow();
}

void CMiniWindow::SetMiniVolume(int volume) {
  if (!created_) return;
  if (!popup_.dragging()) popup_.SetPos(volume);
  UpdateMiniVolumeIcon();
}

void CMiniWindow::SetMiniMute(bool on) {
  if (!created_) return;
  if (on) {
    mute_button_.SetBitmap(&silent_);
    PaintWindow();
  } else {
    mute_button_.SetBitmap(nullptr);
    UpdateMiniVolumeIcon();
  }
}

void CMiniWindow::UpdateMiniVolumeIcon() {
  if (mute_button_.image() == &silent_) return;
  const SkinImage& icon =
      PictureOf(VolumeLevelOf(popup_.GetPos()), sound_zero_, sound_small_, sound_big_, sound_full_);
  if (mute_button_.image() == &icon) return;
  mute_button_.SetBitmap(&icon);
  PaintWindow();
}

void CMiniWindow::OnMiniVolumeChanged() {
  app_.ChangeVolume(popup_.GetPos());
}

LRESULT CMiniWindow::OnOtherMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_MEASUREITEM && wparam == 0) {
    app_.menus().MeasureMenuItem(*reinterpret_cast<MEASUREITEMSTRUCT*>(lparam));
    return TRUE;
  }
  if (message == WM_DRAWITEM && wparam == 0) {
    app_.menus().DrawMenuItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
    return TRUE;
  }
  return CSkinWindow::OnOtherMessage(message, wparam, lparam);
}

}  // namespace ovix::player
