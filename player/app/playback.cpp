#include <windows.h>

#include <ocidl.h>

#include <string>

#include "common/base/format.h"
#include "common/base/text.h"
#include "common/com/bstr.h"
#include "common/interfaces/marlet_exports.h"
#include "common/ui/control_host.h"
#include "player/app/debug_log.h"
#include "player/app/player_app.h"
#include "player/playback/play_errors.h"
#include "player/playback/player_events.h"
#include "player/window/channel_panel.h"
#include "player/window/video_window.h"

// The application's side of playback: the player controls, opening and closing, their events, the
// playlist's reports and the timer.
namespace ovix::player {
namespace {

constexpr wchar_t kPlayerProgId[] = L"Tembrox.OVIX";

enum : DISPID {
  kPlayerMessage = 1,
  kMediaOpened = 2,
  kBuffering = 6,
  kPlayError = 7,
  kPlayStarted = 8,
  kMissCodec = 9,
};

}  // namespace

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
  if (const auto player4 = player_.As<IOvix4>()) player4->SetDebugInfoEnable(DebugLogEnabled());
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

void PlayerApp::PlayPause() {
  switch (state_) {
    case PlayState::kReady:
      if (panel_->ready()) playlist_current();
      break;
    case PlayState::kPlaying:
      player_->Pause(0);
      state_ = PlayState::kPaused;
      break;
    case PlayState::kPaused:
      player_->Play();
      state_ = PlayState::kPlaying;
      break;
    default:
      break;
  }
  UpdatePlayButton();
}

bool PlayerApp::OpenMedia(const PlayItem& item) {
  CloseMedia();
  state_ = PlayState::kOpening;
  ++open_serial_;
  current_ = item;
  std::string url(base::FieldText(current_.url));
  const auto first = url.find_first_not_of(" \t\r\n");
  const auto last = url.find_last_not_of(" \t\r\n");
  url = first == std::string::npos ? std::string() : url.substr(first, last - first + 1);
  DebugLog("OVIX: Open meida, name=%s, size=%d, cid=%s, from=%d", current_.display_name,
           int(current_.file_size), current_.content_id, int(current_.media_from));
  statistics_->Play(current_);
  statistics_->OpenFrom(command_line_->TakeOpenFrom());
  if (url.empty()) {
    OpenFailed(10001);
    return false;
  }
  const com::Bstr play_url(base::ToWide(url));
  LONG accepted = 0;
  if (FAILED(player_->Open(play_url.get(), 1, 0, &accepted)) || !accepted) {
    LONG code = 1;
    if (!player2_ || FAILED(player2_->GetLastError(&code))) code = 1;
    OpenFailed(code);
    return false;
  }
  recent_files_.Add(current_);
  const std::wstring name = base::ToWide(base::FieldText(current_.display_name));
  info_text_ = L"正在打开: " + (name.empty() ? base::ToWide(url) : name);
  Invalidate();
  return true;
}

void PlayerApp::CloseMedia() {
  if (state_ == PlayState::kNone || state_ == PlayState::kReady) return;
  state_ = PlayState::kReady;
  if (player_) player_->Stop();
  seek_ = Bar{};
  time_text_.clear();
  info_text_.clear();
  if (window()) UpdatePlayButton();
}

void PlayerApp::OpenFailed(int code) {
  state_ = PlayState::kReady;
  DebugLog("OVIX: Open failed, code = %d", code);
  if (player_) player_->Stop();
  UpdatePlayButton();
  // The row is marked before the dialog: the timer goes on meanwhile and may open another item.
  if (panel_->ready()) set_play_item_failedT(current_.item_id, PlayErrorText(code));
  const int serial = open_serial_;
  MessageBoxW(window(), PlayErrorText(code), kTitle, MB_OK | MB_ICONWARNING);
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
    case kPlayStarted: {
      state_ = PlayState::kPlaying;
      const std::wstring name = base::ToWide(base::FieldText(current_.display_name));
      info_text_ =
          L"正在播放: " + (name.empty() ? base::ToWide(base::FieldText(current_.url)) : name);
      if (current_.file_size > 0)
        info_text_ += base::Format(L"  大小: %.2fMB", double(current_.file_size) / 1048576);
      UpdatePlayButton();
      break;
    }
    case kPlayError:
    case kMissCodec: {
      LONG code = id == kMissCodec ? 7 : 1;
      if (id == kPlayError && player2_) player2_->GetLastError(&code);
      OpenFailed(code);
      break;
    }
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
    if (!seek_.dragging) seek_.position = position;
    ShowTimeText(position);
    Invalidate();
  }
}

}  // namespace ovix::player
