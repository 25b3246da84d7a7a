// The player's download control and codec update: the parts of `PlayerApp` that play online items
// through KivCtrl and fetch a missing codec.

#include "common/base/format.h"
#include "common/base/module.h"
#include "common/base/text.h"
#include "common/interfaces/marlet_exports.h"
#include "player/app/player_app.h"
#include "player/app/run_process.h"
#include "player/download/download_progress.h"
#include "player/download/marlet_codec_host.h"
#include "player/playback/play_errors.h"
#include "player/res/resource_ids.h"

namespace ovix::player {
namespace {

constexpr wchar_t kCodecQuestion[] = L"检测到缺少播放该影片所需的解码器，是否下载安装这些解码器？";
constexpr int kMissingCodec = 7;
// What `playlist_get_item` copies at most, with its terminator.
constexpr size_t kItemUrlSize = 1025;
constexpr int kNoPreDownload = -1;
constexpr int kPreDownloadLater = -2;

}  // namespace

bool PlayerApp::CreateKivCtrl() {
  const auto log = [this](std::string_view line) { marlet_->Log(line); };
  codec_update_ =
      std::make_unique<CodecUpdate>(MakeMarletCodecHost(log), window(), WM_CODEC_UPDATE_STEP);
  kiv_ = std::make_unique<DownloadControl>(log);
  return kiv_->Create();
}

std::optional<std::wstring> PlayerApp::RequestPlayUrl(const std::string& url) {
  if (!kiv_) return std::nullopt;
  // The control answers messages while it waits, so another open may start and ask meanwhile.
  ++KivCallLevel;
  std::optional<std::wstring> play_url = kiv_->PlayUrl(current_.media_from, base::ToWide(url));
  --KivCallLevel;
  return play_url;
}

void PlayerApp::OnPlayUrlFailed(int serial) {
  marlet_->Log("OVIX: Get play URL failed.");
  // Only the outermost request of an open that still stands tells the user.
  if (KivCallLevel > 0 || serial != open_serial_ || state_ != PlayState::kOpening) return;
  download_error_ = kiv_ ? kiv_->ErrorText() : std::wstring();
  OpenFailed(kDownloadFailed);
}

void PlayerApp::OfferCodecInstall() {
  if (!codec_update_) return;
  const int serial = open_serial_;
  const CodecUpdate::OfferResult result =
      codec_update_->OfferCodecInstall(missing_codec_kind_, open_value_ == 0, [&] {
        return MessageBoxW(MessageOwner(), kCodecQuestion, kTitle, MB_ICONINFORMATION | MB_YESNO) ==
               IDYES;
      });
  // Another item opened while the question was up: this offer no longer concerns anyone.
  if (serial != open_serial_) {
    if (result.offer == CodecUpdate::Offer::kStarted) codec_update_->CancelCodecUpdate();
    return;
  }
  switch (result.offer) {
    case CodecUpdate::Offer::kFailed:
      OpenFailed(result.failure);
      break;
    case CodecUpdate::Offer::kEnded:
      UpdatePlayState(PlayState::kReady);
      break;
    case CodecUpdate::Offer::kStarted:
      break;
  }
}

void PlayerApp::OnCodecUpdateStep(WPARAM serial, LPARAM step) {
  if (!codec_update_ || !codec_update_->IsCurrent(serial)) return;
  switch (CodecUpdate::StepOf(step)) {
    case CodecStep::kClose:
      // The same road as the menu's close command.
      SendMessageW(window(), WM_COMMAND, MAKEWPARAM(ID_FILE_CLOSE, 0), 0);
      return;
    case CodecStep::kInstallFailed:
      OpenFailed(kMissingCodec);
      return;
    default:
      SetInfoText(CodecUpdate::TextOf(CodecUpdate::StepOf(step), CodecUpdate::PercentOf(step)));
      return;
  }
}

void PlayerApp::ShowDownloadProgress() {
  LONG buffered = 0;
  if (player2_ && FAILED(player2_->GetBufferedPosition(&buffered))) buffered = 0;
  const int progress =
      kiv_ && DownloadControl::Downloads(current_.media_from) ? kiv_->Progress() : 0;
  seek_.SetBufferedPos(BufferedValue(current_.media_from, progress, seek_.GetMax(), buffered));
}

void PlayerApp::GetPreDownloadItemIndex() {
  if (!kiv_ || !*kiv_) return;
  marlet_->Log("OVIX: GetPreDownloadItemIndex");
  int kind = 0;
  const int row = playlist_get_predownload_url(&kind);
  if (row == kNoPreDownload) {
    marlet_->Log("OVIX: Pre-download is not needed.");
  } else if (row == kPreDownloadLater) {
    marlet_->Log("OVIX: Pre-download wait for OnGetPreDownloadURL callback.");
  } else if (row >= 0) {
    marlet_->Log(base::Format("OVIX: Pre-download item get okay, MediaFrom = %d, item index = %d",
                              kind, row));
    CallKivCtrlPreDownload(MediaFrom(kind), row);
  }
}

void PlayerApp::CallKivCtrlPreDownload(MediaFrom kind, int row) {
  marlet_->Log("OVIX: CallKivCtrlPreDownload.");
  char url[kItemUrlSize] = {};
  if (playlist_get_item(row, url) == -1) {
    marlet_->Log("OVIX: ChannelList::GetItemURL failed");
    return;
  }
  url[kItemUrlSize - 1] = '\0';
  if (kiv_) kiv_->PreDownload(kind, base::ToWide(url));
}

void PlayerApp::RestartAfterCodecInstall() {
  const std::wstring text =
      std::wstring(L"解码器安装完毕，重新启动 ") + kTitle + L" 正常播放该文件。";
  MessageBoxW(MessageOwner(), text.c_str(), kTitle, MB_ICONINFORMATION);
  ExitApplication();
  UninitApplication();
  // The new instance must not find this one's window and hand its command line over to it.
  Destroy();
  if (!RunProcess(L"\"" + base::ModulePath(nullptr) + L"\" restart", false, false))
    marlet_->Log("OVIX: Restart after codec install failed.");
}

}  // namespace ovix::player
