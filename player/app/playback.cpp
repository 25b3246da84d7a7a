#include <windows.h>

#include <ocidl.h>

#include <string>

#include "common/base/content_id.h"
#include "common/base/format.h"
#include "common/base/module.h"
#include "common/base/services.h"
#include "common/base/text.h"
#include "common/com/bstr.h"
#include "common/interfaces/cantil.h"
#include "common/interfaces/marlet_exports.h"
#include "common/ui/control_host.h"
#include "player/app/browser.h"
#include "player/app/debug_log.h"
#include "player/app/file_facts.h"
#include "player/app/player_app.h"
#include "player/playback/media_names.h"
#include "player/playback/play_errors.h"
#include "player/playback/player_events.h"
#include "player/res/resource_ids.h"
#include "player/window/channel_panel.h"
#include "player/window/dialogs.h"
#include "player/window/mini_window.h"
#include "player/window/video_window.h"

// The application's side of playback: the player controls, opening and closing, their events, the
// playlist's reports and the timer.
namespace ovix::player {
namespace {

constexpr wchar_t kPlayerProgId[] = L"Tembrox.OVIX";

// Below a whole buffer the text changes with the percentage, or now and then with its dots.
struct BufferingText {
  int reports = 0;
  int percent = -1;
  int dots = 0;
};
BufferingText buffering_text;

}  // namespace

bool PlayerApp::CreatePlayerWindow(com::Ptr<IOvix>& player, HWND& window) {
  window =
      CreateWindowExW(WS_EX_TOOLWINDOW, ui::kControlHostClass, kPlayerProgId, WS_CHILD | WS_VISIBLE,
                      0, 0, 400, 300, video_->window(), nullptr, nullptr, nullptr);
  if (!window) {
    DebugLog("OVIX: Create ax window for 'Tembrox.OVIX' failed. GetLastError=%d",
             int(GetLastError()));
    return false;
  }
  com::Ptr<IUnknown> control;
  if (FAILED(ui::AtlAxGetControl(window, control.put()))) return false;
  player = control.As<IOvix>();
  return bool(player);
}

namespace {

// Connects the event sink to one player; `name` and `point_name` go into the failure texts.
bool ConnectEvents(const com::Ptr<IOvix>& player, IUnknown* sink, com::Ptr<IConnectionPoint>& point,
                   DWORD& cookie, const char* name, const char* point_name) {
  const auto container = player.As<IConnectionPointContainer>();
  if (!container) {
    DebugLog("OVIX: %s construct failed!", name);
    return false;
  }
  HRESULT result = container->FindConnectionPoint(DIID__IOvixEvents, point.put());
  if (FAILED(result)) {
    DebugLog("OVIX: %s->FindConnectionPoint failed! hr=0x%08x", name, unsigned(result));
    return false;
  }
  result = point->Advise(sink, &cookie);
  if (FAILED(result)) {
    DebugLog("OVIX: %s->Advise failed! hr=0x%08x", point_name, unsigned(result));
    point.reset();
    return false;
  }
  return true;
}

}  // namespace

bool PlayerApp::CreatePlayers() {
  if (!ui::AtlAxWinInit()) {
    DebugLog("OVIX: AtlAxWinInit failed");
    return false;
  }
  if (!CreatePlayerWindow(player_, player_window_)) return false;
  if (!CreatePlayerWindow(advert_, advert_window_)) return false;
  player_->SetPlayerId(kMainPlayerId);
  advert_->SetPlayerId(kAdvertPlayerId);
  events_ = com::Make<PlayerEventSink>(*this);
  if (!ConnectEvents(player_, events_->identity(), point_, cookie_, "pContainer", "m_spCP"))
    return false;
  if (!ConnectEvents(advert_, events_->identity(), advert_point_, advert_cookie_,
                     "pContainerAdvert", "m_spCPAdvert"))
    return false;
  ShowWindow(advert_window_, SW_HIDE);
  // The later interfaces are optional: without one its calls are left out.
  const auto query = [&](REFIID iid, void** out, int number) {
    const HRESULT result = player_->QueryInterface(iid, out);
    if (FAILED(result))
      DebugLog("OVIX: QueryInterface IOvix%d failed! hr=0x%08x", number, unsigned(result));
  };
  query(IID_IOvix2, player2_.put_void(), 2);
  query(IID_IOvix3, player3_.put_void(), 3);
  query(IID_IOvix4, player4_.put_void(), 4);
  if (player4_) {
    DebugLog("OVIX: Call Tembrox::SetDebugInfoEnable = %d", int(DebugLogEnabled()));
    player4_->SetDebugInfoEnable(DebugLogEnabled());
  }
  return true;
}

void PlayerApp::ReleasePlayers() {
  if (point_) point_->Unadvise(cookie_);
  point_.reset();
  if (advert_point_) advert_point_->Unadvise(advert_cookie_);
  advert_point_.reset();
  if (events_) events_->Detach();
  events_.reset();
  advert_.reset();
  player4_.reset();
  player3_.reset();
  player2_.reset();
  player_.reset();
  player_window_ = nullptr;
  advert_window_ = nullptr;
}

void PlayerApp::StopAdvertPlayer() {
  if (advert_) advert_->Stop();
}

void PlayerApp::PlayAdvertLoading() {
  if (!advert_) return;
  const com::Bstr loading(base::ProgramFolder() + L"Skin\\Loading.swf");
  LONG accepted = 0;
  advert_->Open(loading.get(), 1, 0, &accepted);
}

void PlayerApp::PlayPause() {
  if (play_button_.enabled()) OnControlClick(kPlayButton);
}

void PlayerApp::StopPlayback() {
  if (stop_button_.enabled()) OnControlClick(kStopButton);
}

void PlayerApp::PlaylistPrevious() {
  if (panel_->ready()) playlist_prev(1);
}

void PlayerApp::PlaylistNext() {
  if (panel_->ready()) playlist_next(1);
}

int PlayerApp::PlayMode() {
  return panel_->ready() ? playlist_get_playmode() : 0;
}

void PlayerApp::SetPlayMode(int mode) {
  if (panel_->ready()) playlist_set_playmode(mode);
}

void PlayerApp::OpenFiles(HWND owner) {
  const int row = panel_->ready() ? playlist_multiselect(owner) : -1;
  if (row != -1 && row != 0) playlist_play_item(row);
}

void PlayerApp::SkipForward() {
  if (!player_ || seek_.GetMax() == 0) return;
  if (state_ != PlayState::kPlaying && state_ != PlayState::kPaused) return;
  LONG position = 0;
  player_->GetPosition(&position);
  player_->SetPosition(std::min<LONG>(position + skip_step_ * 10, seek_.GetMax()));
}

void PlayerApp::SkipBack() {
  if (!player_ || seek_.GetMax() == 0) return;
  if (state_ != PlayState::kPlaying && state_ != PlayState::kPaused) return;
  LONG position = 0;
  player_->GetPosition(&position);
  player_->SetPosition(std::max<LONG>(position - skip_step_ * 10, 0));
}

void PlayerApp::EnablePlayButton() {
  play_enabled_ = marlet_ && marlet_->PlaylistRowCount() > 0;
  if (state_ == PlayState::kReady) {
    play_button_.SetEnabled(play_enabled_);
    menus_.EnableBoth(ID_PLAY_PAUSE, play_enabled_);
  }
  if (mini_) mini_->UpdateMiniPlayState(state_, live(), play_enabled_);
  PaintWindow();
}

void PlayerApp::UpdatePlayState(PlayState state) {
  if (state == state_) return;
  state_ = state;
  switch (state) {
    case PlayState::kReady:
      play_button_.SetBitmap(&play_);
      play_button_.SetToolTip(L"播放");
      play_button_.SetEnabled(play_enabled_);
      stop_button_.SetEnabled(false);
      seek_.SetEnabled(false);
      seek_.SetPos(0);
      seek_.SetBufferedPos(0);
      menus_.EnableBoth(ID_FILE_CLOSE, false);
      menus_.EnableBoth(ID_PLAY_PAUSE, play_enabled_);
      for (UINT command : {ID_PLAY_STOP, ID_SKIP_FORWARD, ID_SKIP_BACK})
        menus_.EnableBoth(command, false);
      if (advert_window_) ShowWindow(advert_window_, SW_HIDE);
      if (player_window_) ShowWindow(player_window_, SW_SHOW);
      live_start_tick_ = 0;
      buffering_ = false;
      StopAdvertPlayer();
      SetCaption(kTitle);
      if (mini_) mini_->SetCaption(kMiniTitle);
      SetInfoText(L"准备就绪");
      if (video_) InvalidateRect(video_->window(), nullptr, TRUE);
      screen_saver_.Restore();
      break;
    case PlayState::kOpening:
      play_button_.SetBitmap(&play_);
      play_button_.SetEnabled(false);
      stop_button_.SetEnabled(true);
      seek_.SetEnabled(false);
      seek_.SetPos(0);
      seek_.SetBufferedPos(0);
      menus_.EnableBoth(ID_FILE_CLOSE, false);
      menus_.EnableBoth(ID_PLAY_PAUSE, false);
      menus_.EnableBoth(ID_PLAY_STOP, true);
      menus_.EnableBoth(ID_SKIP_FORWARD, false);
      menus_.EnableBoth(ID_SKIP_BACK, false);
      SetCaption(kTitle);
      if (mini_) mini_->SetCaption(kMiniTitle);
      SetInfoText(L"正在打开...");
      if (player_window_) ShowWindow(player_window_, SW_HIDE);
      if (advert_window_) ShowWindow(advert_window_, SW_SHOWNA);
      PlayAdvertLoading();
      break;
    case PlayState::kPlaying:
    case PlayState::kPaused: {
      const bool playing = state == PlayState::kPlaying;
      if (playing && live()) {
        play_button_.SetEnabled(false);
      } else {
        play_button_.SetBitmap(playing ? &pause_ : &play_);
        play_button_.SetToolTip(playing ? L"暂停" : L"播放");
        play_button_.SetEnabled(true);
      }
      stop_button_.SetEnabled(true);
      seek_.SetEnabled(true);
      for (UINT command : {ID_FILE_CLOSE, ID_PLAY_STOP, ID_SKIP_FORWARD, ID_SKIP_BACK})
        menus_.EnableBoth(command, true);
      menus_.EnableBoth(ID_PLAY_PAUSE, !(playing && live()));
      UpdateInfoText();
      if (advert_window_) ShowWindow(advert_window_, SW_HIDE);
      StopAdvertPlayer();
      if (playing)
        screen_saver_.Suppress();
      else
        screen_saver_.Restore();
      break;
    }
    default:
      break;
  }
  UpdateLyricState();
  if (mini_) mini_->UpdateMiniPlayState(state_, live(), play_enabled_);
  set_play_status(int(state_));
  PaintWindow();
}

void PlayerApp::UpdateLyricState() {
  const bool lyric_shown = ShowsLyric();
  lyric_window_.SetVisible(lyric_shown);
  // While an item opens the loading animation stands in place of both.
  if (player_window_ && state_ != PlayState::kOpening)
    ShowWindow(player_window_, lyric_shown ? SW_HIDE : SW_SHOWNA);
  switch (state_) {
    case PlayState::kReady:
      lyric_window_.Stop();
      break;
    case PlayState::kPlaying:
      lyric_window_.SetTime(seek_.GetPos() * 100);
      lyric_window_.Play();
      break;
    case PlayState::kPaused:
      lyric_window_.Pause();
      break;
    default:
      break;
  }
}

bool PlayerApp::ShowsLyric() const {
  return content_query_ && content_query_->audio() &&
         (state_ == PlayState::kPlaying || state_ == PlayState::kPaused);
}

// From a drag of the lyric: the time is in milliseconds, the player's position in tenths.
void PlayerApp::OnLyricSeek(WPARAM milliseconds) {
  if (!player_) return;
  const LONG position =
      LONG(std::min<WPARAM>(milliseconds / 100, WPARAM(std::max(0, seek_.GetMax()))));
  DebugLog("OVIX: Start CurrentTime %d", int(position));
  player_->SetPosition(position);
}

void PlayerApp::OnControlClick(int id) {
  switch (id) {
    case kPlayButton:
      if (state_ == PlayState::kReady) {
        if (panel_->ready()) playlist_current();
      } else if (state_ == PlayState::kPlaying) {
        player_->Pause(0);
        UpdatePlayState(PlayState::kPaused);
      } else if (state_ == PlayState::kPaused) {
        player_->Play();
        // Seeking while paused stays paused until here; the picture then goes on from the bar.
        if (!position_refreshed_ && seek_.GetMax() >= 1 && Seekable())
          player_->SetPosition(seek_.GetPos());
        UpdatePlayState(PlayState::kPlaying);
      }
      break;
    case kStopButton:
      CloseMedia();
      break;
    case kPrevButton:
      PlaylistPrevious();
      break;
    case kNextButton:
      PlaylistNext();
      break;
    case kOpenButton:
      HideToolTip();
      OpenFiles(window());
      break;
    case kConfigButton:
      HideToolTip();
      ShowSettingsDialog();
      break;
    case kMiniButton:
      EnterMiniMode();
      break;
    case kScreenButton:
      OnCommand(ID_VIEW_FULL_SCREEN);
      break;
    case kSeekBar:
      position_refreshed_ = false;
      if ((state_ == PlayState::kPlaying || state_ == PlayState::kPaused) && !seek_.dragging() &&
          seek_.state() != ElementState::kPressed && seek_.GetMax() >= 1 && Seekable()) {
        player_->SetPosition(seek_.GetPos());
        if (state_ == PlayState::kPaused && ShowsLyric())
          lyric_window_.SetTime(seek_.GetPos() * 100);
      }
      if (seek_.state() == ElementState::kPressed) ShowTimeText(seek_.GetPos());
      break;
    case kMuteButton:
      ToggleMute();
      break;
    case kVolumeBar:
      if (menus_.mute_checked()) SetMute(false);
      ChangeVolume(volume_bar_.GetPos());
      break;
    case kPanelButton:
      OnCommand(ID_VIEW_PANEL);
      break;
    case kMenuButton: {
      POINT at{menu_button_.x(), menu_button_.y() + menu_button_.height()};
      ClientToScreen(window(), &at);
      ShowMenu(menus_.main_popup(), window(), at, TPM_LEFTBUTTON);
      break;
    }
    default:
      break;
  }
}

void PlayerApp::OnCommand(int command) {
  if (command >= ID_RECENT_FILE_FIRST &&
      command < ID_RECENT_FILE_FIRST + int(RecentFiles::kLimit)) {
    PlayRecentFile(size_t(command - ID_RECENT_FILE_FIRST));
    return;
  }
  switch (command) {
    case ID_FILE_EXIT:
      OnMainWindowClose();
      break;
    case ID_FILE_OPEN_URL:
      OpenUrl();
      break;
    case ID_FILE_CLOSE:
      CloseMedia();
      break;
    case ID_FILE_OPEN:
      OpenFiles(window());
      break;
    case ID_HELP_FEEDBACK:
    case ID_HELP_WEB_SITE: {
      // The pages are settings; without one there is nowhere to go.
      const std::wstring page = base::Services().Url(
          command == ID_HELP_FEEDBACK ? base::Service::kFeedbackPage : base::Service::kHomePage);
      if (page.empty() || !OpenUrlInBrowser(page)) DebugLog("OVIX: No page to open.");
      break;
    }
    case ID_HELP_ABOUT:
      ShowAboutDialog(window(), kTitle);
      break;
    case ID_VIEW_FULL_SCREEN:
      SetFullScreen(!full_screen_);
      break;
    case ID_PLAY_PAUSE:
      PlayPause();
      break;
    case ID_PLAY_STOP:
      StopPlayback();
      break;
    case ID_VOLUME_UP:
      VolumeUp();
      break;
    case ID_VOLUME_DOWN:
      VolumeDown();
      break;
    case ID_MUTE:
      ToggleMute();
      break;
    case ID_VIEW_NATIVE_SIZE:
      SetVideoScale(1);
      break;
    case ID_VIEW_DOUBLE_SIZE:
      SetVideoScale(2);
      break;
    case ID_ESCAPE:
      SetFullScreen(false);
      break;
    case ID_VIEW_TOP_MOST:
      SetTopMost(!menus_.top_most_checked());
      break;
    case ID_FILE_CLEAR_RECENT:
      ClearRecentFiles();
      break;
    case ID_VIEW_PANEL: {
      const bool show = !menus_.panel_checked();
      menus_.CheckPanelItems(show);
      ShowPanel(show, true);
      break;
    }
    case ID_VIEW_MINI_MODE:
      EnterMiniMode();
      break;
    case ID_VIEW_DEFAULT_POSITION:
      RestoreDefaultPosition();
      break;
    case ID_VIEW_SETTINGS:
      ShowSettingsDialog();
      break;
    case ID_SKIP_FORWARD:
      SkipForward();
      break;
    case ID_SKIP_BACK:
      SkipBack();
      break;
    case ID_HELP_CHECK_UPDATE:
      DebugLog("OVIX: Check update.");
      if (fennick_) fennick_->CheckUpdate();
      break;
    default:
      // Alt+F, H, P and V are taken by the accelerators so that they do nothing.
      break;
  }
}

void PlayerApp::PlayRecentFile(size_t index) {
  if (index >= recent_files_.items().size()) return;
  const PlayItem item = recent_files_.items()[index];
  const std::string prop =
      base::Format("%s-%d-%d", item.content_id, int(int32_t(item.file_size)), int(item.media_from));
  const int row = marlet_->AddPlaylistItemByName(item.display_name, item.url, prop);
  if (row != -1 && row != 0) marlet_->PlayPlaylistItem(row);
}

void PlayerApp::OpenUrl() {
  const auto url = ShowOpenUrlDialog(window(), recent_urls_);
  if (url) CommandLineHandover(window(), *url, false);
}

void PlayerApp::CommandLineHandover(HWND target, const std::string& text, bool pending) {
  if (text.empty()) return;
  command_line_pending_ = pending;
  COPYDATASTRUCT data{0, DWORD(text.size() + 1), const_cast<char*>(text.c_str())};
  SendMessageW(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
}

void PlayerApp::ClearRecentFiles() {
  recent_files_.Clear();
  menus_.RebuildRecentFilesMenu(recent_files_);
}

void PlayerApp::AddRecentFile(const PlayItem& item) {
  if (recent_files_.Add(item)) menus_.RebuildRecentFilesMenu(recent_files_);
}

bool PlayerApp::OpenMedia(const PlayItem& item, int open_value) {
  if (codec_update_) codec_update_->CancelCodecUpdate();
  CloseMedia();
  live_ = item.media_from == MediaFrom::kTv || item.media_from == MediaFrom::kRadio;
  UpdatePlayState(PlayState::kOpening);
  open_value_ = open_value;
  opening_advert_ = true;
  const int serial = ++open_serial_;
  current_ = item;
  open_time_pending_ = true;
  if (content_query_) content_query_->Reset();
  std::string url(base::FieldText(current_.url));
  TrimSpaces(url);
  base::CopyText(current_.url, url);
  const std::wstring wide_url = base::ToWide(url);
  if (!*current_.content_id) {
    if (const auto content_id = base::ComputeContentId(wide_url))
      base::CopyText(current_.content_id, *content_id);
  }
  // A local file tells its own size; anything that cannot be opened so stays at 0.
  if (current_.file_size == 0 && !url.empty()) current_.file_size = FileSize64(wide_url);
  DebugLog("OVIX: Open meida, name=%s, size=%d, cid=%s, from=%s", current_.display_name,
           int(current_.file_size), current_.content_id, MediaFromName(current_.media_from));
  statistics_->Play(current_);
  statistics_->OpenFrom(command_line_->TakeOpenFrom());
  if (url.empty()) {
    OpenFailed(kNoMediaUrl);
    return false;
  }
  std::optional<std::wstring> answer = wide_url;
  if (DownloadControl::Downloads(current_.media_from)) answer = RequestPlayUrl(url);
  const com::Bstr play_url = answer ? com::Bstr(*answer) : com::Bstr();
  DebugLog("OVIX: Get play URL returned, pPlayURL = %08x, KivCtrl call level is %d",
           unsigned(uintptr_t(play_url.get())), KivCallLevel);
  if (!answer) {
    OnPlayUrlFailed(serial);
    return false;
  }
  // An answer for an open that was closed or replaced while the control worked is dropped.
  if (serial != open_serial_ || state_ != PlayState::kOpening) return false;
  player_->SetCompatibilityMode(CompatibilityMode(real_player_version_, url) ? 1 : 0);
  if (player2_) player2_->SetBufferingEvents(1);
  if (player3_) player3_->SetRenderEvents(1);
  LONG accepted = 0;
  if (FAILED(player_->Open(play_url.get(), 1, 0, &accepted)) || !accepted) {
    OpenFailed(LastPlayError());
    return false;
  }
  if (IsWindowVisible(window())) SetFocus(window());
  if (content_query_) content_query_->CheckAudioMedia(current_);
  menus_.CheckSizeItems(0);
  AddRecentFile(current_);
  GetPreDownloadItemIndex();
  return true;
}

bool PlayerApp::Seekable() const {
  LONG seekable = 0;
  return player_ && SUCCEEDED(player_->IsSeekable(&seekable)) && seekable;
}

LONG PlayerApp::LastPlayError() const {
  LONG code = 1;
  if (!player2_ || FAILED(player2_->GetLastError(&code))) code = 1;
  return code;
}

void PlayerApp::OnBuffering(LONG percent) {
  if (percent >= 100) {
    ShowTimeText(seek_.GetPos());
    if (state_ == PlayState::kPlaying || state_ == PlayState::kPaused) UpdateInfoText();
    buffering_ = false;
  } else {
    BufferingText& text = buffering_text;
    if (++text.reports > 10 || text.percent != percent) {
      text.reports = 0;
      text.percent = percent;
      text.dots = (text.dots + 1) % 4;
      SetInfoText(base::Format(L"正在缓冲 (%d%%)", int(percent)) + std::wstring(text.dots, L'.'));
    }
    if (!buffering_) {
      buffering_ = true;
      SetInfoText(L"正在缓冲 (0%)...");
    }
  }
  if (!opening_advert_) return;
  if (percent == 0 && seek_.GetPos() == 0) {
    lyric_window_.SetVisible(false);
    if (player_window_) ShowWindow(player_window_, SW_HIDE);
    if (advert_window_) ShowWindow(advert_window_, SW_SHOWNA);
    PlayAdvertLoading();
  } else if (percent >= 100) {
    opening_advert_ = false;
    if (advert_window_) ShowWindow(advert_window_, SW_HIDE);
    const bool lyric_shown = ShowsLyric();
    lyric_window_.SetVisible(lyric_shown);
    if (player_window_ && !lyric_shown) ShowWindow(player_window_, SW_SHOWNA);
    StopAdvertPlayer();
  }
}

void PlayerApp::CloseMedia() {
  if (state_ == PlayState::kNone || state_ == PlayState::kReady) return;
  StopAdvertPlayer();
  if (player_) {
    player_->Stop();
    statistics_->Close();
  }
  if (codec_update_) codec_update_->CancelCodecUpdate();
  ClearTimeText();
  UpdatePlayState(PlayState::kReady);
}

void PlayerApp::OpenFailed(int code) {
  DebugLog("OVIX: Open failed, code = %d", code);
  const std::wstring reason = code == kDownloadFailed ? download_error_ : GetPlayErrorText(code);
  const std::string error = base::ToNarrow(reason);
  DebugLog("OVIX: m_pPlayer->Open failed, %s", error.c_str());
  statistics_->PlayFailed(error);
  if (player_) player_->Stop();
  UpdatePlayState(PlayState::kReady);
  // The reopen after a codec install does not ask again: the program starts afresh.
  if (open_value_ == 0) {
    PostMessageW(window(), WM_RESTART_AFTER_CODEC, 0, 0);
    return;
  }
  ShowPlayFailure(current_.item_id, reason);
}

void PlayerApp::OnUnplayableItem(int32_t item_id) {
  const std::wstring reason = GetPlayErrorText(kNoMediaUrl);
  DebugLog("OVIX: Open failed, code = %d", kNoMediaUrl);
  statistics_->PlayFailed(base::ToNarrow(reason));
  ShowPlayFailure(item_id, reason);
}

void PlayerApp::ShowPlayFailure(int32_t item_id, const std::wstring& reason) {
  const std::wstring text = std::wstring(kTitle) + L" 无法播放该文件，" + reason;
  // The row is marked before the dialog: the timer goes on meanwhile and may open another item.
  if (panel_->ready()) set_play_item_failedT(item_id, text.c_str());
  const int serial = open_serial_;
  // Only the countdown's own end moves on, and only while nothing plays: OK and Cancel leave the
  // playlist where it is, and an item that failed without being opened leaves the one that plays.
  const INT_PTR result = ShowCountdownMessage(MessageOwner(), kTitle, text);
  if (result == IDOK && serial == open_serial_ && state_ == PlayState::kReady && panel_->ready())
    playlist_next(0);
}

HWND PlayerApp::MessageOwner() const {
  return IsWindowVisible(window()) || !mini_ || !mini_->window() ? window() : mini_->window();
}

void PlayerApp::OnPlayerEvent(DISPID id, const LONG* arguments, int count) {
  if (count != PlayerEventSink::ArgumentCount(id)) return;
  const LONG player_id = arguments[0];
  switch (id) {
    case kPlayerMessage:
      OnPlayerMessage(player_id, arguments[1], arguments[2], arguments[3]);
      break;
    case kMediaOpened:
      OnMediaOpened(player_id);
      break;
    case kAcquireLicense:
      OnAcquireLicense(player_id);
      break;
    case kClearStatus:
      OnClearStatus(player_id);
      break;
    case kBuffering:
      if (player_id == kMainPlayerId) OnBuffering(arguments[1]);
      break;
    case kPlayError:
      OnPlayError(player_id);
      break;
    case kPlayStarted:
      OnPlayStarted(player_id);
      break;
    case kMissCodec:
      OnMissCodec(player_id, arguments[1]);
      break;
    case kRender:
      OnRender(player_id, arguments[1], arguments[2]);
      break;
    default:
      break;
  }
}

void PlayerApp::OnPlayerMessage(LONG player_id, LONG message, LONG wparam, LONG lparam) {
  if (player_id != kMainPlayerId) return;
  // Input on the picture.
  OnVideoInput(UINT(message),
               LPARAM(message == WM_KEYDOWN || message == WM_SYSKEYDOWN ? wparam : lparam));
}

void PlayerApp::OnMediaOpened(LONG player_id) {
  if (player_id == kAdvertPlayerId) {
    // The loading animation starts from its beginning; nothing else of it matters here.
    if (advert_) advert_->SetPosition(0);
    return;
  }
  if (player_id != kMainPlayerId) return;
  LONG duration = 0;
  player_->GetDuration(&duration);
  seek_.SetMax(duration);
  seek_.SetPos(0);
  player_->SetVolume(menus_.mute_checked() ? 0 : volume_bar_.GetPos());
  PostMessageW(window(), kPlayFromStart, 0, 0);
}

void PlayerApp::OnAcquireLicense(LONG player_id) {
  if (player_id == kMainPlayerId) SetInfoText(L"内容被保护，获取播放许可证...");
}

void PlayerApp::OnClearStatus(LONG player_id) {
  if (player_id == kMainPlayerId) SetInfoText(L"");
}

void PlayerApp::OnPlayError(LONG player_id) {
  if (player_id == kMainPlayerId) OpenFailed(LastPlayError());
}

void PlayerApp::OnPlayStarted(LONG player_id) {
  if (player_id != kMainPlayerId) return;
  if (live_ && live_start_tick_ == 0) live_start_tick_ = GetTickCount();
  UpdatePlayState(PlayState::kPlaying);
  if (panel_->ready()) set_play_item_failedT(current_.item_id, nullptr);
  if (std::exchange(open_time_pending_, false)) statistics_->PlaybackStarted();
  // What the program started with takes the picture's size, unless the panel stands beside it
  // or the start was the restart after a codec install.
  if (std::exchange(command_line_pending_, false) && !command_line_->restart() && !PanelShown())
    SendMessageW(window(), WM_COMMAND, ID_VIEW_NATIVE_SIZE, 0);
}

void PlayerApp::OnMissCodec(LONG player_id, LONG codec_kind) {
  DebugLog("OVIX: OnMissCodec, PlayerId = %d.", int(player_id));
  if (player_id != kMainPlayerId) return;
  statistics_->MissingCodec(int(codec_kind));
  player_->Stop();
  missing_codec_kind_ = codec_kind;
  OfferCodecInstall();
}

void PlayerApp::OnRender(LONG player_id, LONG flag, LONG parameter) {
  DebugLog("OVIX: OnRender, PlayerId = %d, flag = %d, parameter = %08x", int(player_id), int(flag),
           unsigned(parameter));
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
        // Its url does not fit the record, so it fails as itself, after this call into the
        // playlist has returned; whatever plays goes on.
        PostMessageW(window(), kUnplayableItem, WPARAM(uint32_t(info->item_id)), 0);
        return;
      }
      DebugLog("OVIX: OpenMediaAsync called.");
      queued_ = item;
      open_queued_ = true;
      break;
    }
    case 1:
      EnablePlayButton();
      if (HIWORD(argument)) StopPlayback();
      break;
    case 2:
      EnablePlayButton();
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

void PlayerApp::OnTimerTick() {
  if (!silent_update_done_) {
    silent_update_done_ = true;
    DebugLog("OVIX: Do silent update.");
    if (fennick_) fennick_->SilentUpdate();
  }
  if (!command_line_posted_) {
    command_line_posted_ = true;
    DebugLog("OVIX: Process command line.");
    PostMessageW(window(), WM_PROCESS_COMMANDLINE, 0, 0);
  }
  if (open_queued_) {
    open_queued_ = false;
    DebugLog("OVIX: Process async open.");
    PostMessageW(window(), WM_OPENMEDIA_ASYNC, 0, 0);
  }
  POINT cursor{};
  GetCursorPos(&cursor);
  const bool over = WindowFromPoint(cursor) == window();
  if (over) {
    hovering_ = true;
  } else if (hovering_) {
    hovering_ = false;
    elements().ResetHover();
  }
  if (full_screen_) {
    POINT client = cursor;
    ScreenToClient(window(), &client);
    if (cursor.x == still_cursor_.x && cursor.y == still_cursor_.y) {
      if (client.y < height() - kControlBarHeight && ++still_ticks_ > 10 && full_controls_shown_)
        ShowFullScreenControls(false);
    } else {
      if (!full_controls_shown_) ShowFullScreenControls(true);
      still_cursor_ = cursor;
      still_ticks_ = 0;
    }
  } else {
    still_ticks_ = 0;
  }
  if (player_) {
    LONG duration = 0;
    player_->GetDuration(&duration);
    seek_.SetMax(duration);
  }
  if (state_ == PlayState::kPlaying && !buffering_) {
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
    // Every second tick: the shown position, the lyric (which runs on its own clock in between),
    // the download's progress and the play position for the download control.
    if (++tick_ % 2 == 0) {
      if (!seek_.dragging()) {
        seek_.SetPos(position);
        position_refreshed_ = true;
        ShowTimeText(position);
        if (ShowsLyric()) lyric_window_.SetTime(int(position) * 100);
      }
      ShowDownloadProgress();
      if (kiv_ &&
          (current_.media_from == MediaFrom::kVideo || current_.media_from == MediaFrom::kMtv))
        kiv_->PutPlayPosition(position / 10);
    }
    // A control that stopped running by itself, without an end, starts the item again.
    LONG still_running = 0;
    player_->IsRunning(&still_running);
    if (!still_running) player_->SetPosition(0);
  } else if (state_ == PlayState::kPaused || buffering_) {
    ShowDownloadProgress();
  }
}

}  // namespace ovix::player
