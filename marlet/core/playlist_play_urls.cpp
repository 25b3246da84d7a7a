#include "marlet/core/playlist_play_urls.h"

#include "common/base/text.h"
#include "marlet/core/conversion.h"
#include "marlet/core/net_session.h"

namespace ovix::marlet {

PlaylistPlayUrls::PlaylistPlayUrls(CVrnPlaylistCtrl& panel) : panel_(panel) {
  search_.SetOwnerWindow(panel.window());
  search_.SetDroppedHandler([this](int, LPARAM cookie) { cookies_.erase(cookie); });
  panel_.SetPlayUrlSource(this);
}

// The panel may live on, and would ask a gone source to fetch, or to stop when its window goes.
PlaylistPlayUrls::~PlaylistPlayUrls() {
  panel_.SetPlayUrlSource(nullptr);
}

bool PlaylistPlayUrls::RequestPlayUrl(int32_t item_id, const PlayItemProp& prop,
                                      bool pre_download) {
  if (!started_) started_ = search_.Start() == 1;
  if (!started_) return false;
  const LPARAM cookie = ++last_cookie_;
  cookies_[cookie] = {item_id, pre_download};
  // The answer, or a failure, always comes back as a result message.
  if (prop.kind == kFromVideo) {
    search_.GetMoviePlayURL(prop.content_id, cookie);
  } else {
    search_.GetMusicPlayURL(prop.content_id, cookie);
  }
  return true;
}

void PlaylistPlayUrls::OnResult(WPARAM wparam, LPARAM lparam) {
  const auto found = cookies_.find(lparam);
  if (found == cookies_.end() || !search_.ReceiveResult(wparam, lparam)) return;
  const Cookie cookie = found->second;
  cookies_.erase(found);
  const int code = HIWORD(wparam);
  const int kind = LOWORD(wparam);
  Playlist& playlist = panel_.playlist();
  if (code == kDownloadSucceeded && kind == kKindMusicUrl) {
    MusicUrlInfo info;
    search_.MusicPlayURLCallback(info);
    std::wstring speed_url;
    if (info.cdnurl.empty()) {
      std::string decoded;
      Base64Decode(base::ToNarrow(info.speedurl, CP_ACP), decoded);
      speed_url = base::ToWide(decoded, CP_ACP);
    }
    playlist.OnMusicUrl(cookie.item_id, cookie.pre_download, info.cdnurl, speed_url);
  } else if (code == kDownloadSucceeded && kind == kKindMoviePlayUrl) {
    std::wstring url;
    search_.MoviePlayURLCallback(url);
    playlist.OnPlayUrl(cookie.item_id, cookie.pre_download, url);
  } else {
    playlist.OnPlayUrl(cookie.item_id, cookie.pre_download, std::nullopt);
  }
}

}  // namespace ovix::marlet
