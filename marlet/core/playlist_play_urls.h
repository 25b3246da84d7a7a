#pragma once

#include <map>

#include "marlet/core/playlist/playlist_panel.h"
#include "marlet/core/search_music.h"

namespace ovix::marlet {

// The playlist panel's requests for the play URLs of catalogue items, through its own
// `CSearchMusic` with the panel as owner window. It is the panel's source from its construction
// to its end, and the panel must outlive it.
class PlaylistPlayUrls final : public PlayUrlSource {
 public:
  explicit PlaylistPlayUrls(CVrnPlaylistCtrl& panel);
  ~PlaylistPlayUrls();

  PlaylistPlayUrls(const PlaylistPlayUrls&) = delete;
  PlaylistPlayUrls& operator=(const PlaylistPlayUrls&) = delete;

  bool RequestPlayUrl(int32_t item_id, const PlayItemProp& prop, bool pre_download) override;
  void OnResult(WPARAM wparam, LPARAM lparam) override;
  void Stop() override { search_.Stop(); }

 private:
  struct Cookie {
    int32_t item_id;
    bool pre_download;
  };

  CVrnPlaylistCtrl& panel_;
  bool started_ = false;
  // By the number that travels as the request's cookie.
  std::map<LPARAM, Cookie> cookies_;
  LPARAM last_cookie_ = 0;
  // Last: its end hands the cookies of what it drops back to `cookies_`.
  CSearchMusic search_;
};

}  // namespace ovix::marlet
