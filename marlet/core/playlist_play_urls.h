#pragma once

#include <map>

#include "marlet/core/playlist/playlist_panel.h"
#include "marlet/core/search_music.h"

namespace ovix::marlet {

// The playlist panel's requests for the play URLs of catalogue items, through its own
// `CSearchMusic` with the panel as owner window.
class PlaylistPlayUrls : public PlayUrlSource {
 public:
  explicit PlaylistPlayUrls(CVrnPlaylistCtrl& panel);

  bool RequestPlayUrl(int32_t item_id, const PlayItemProp& prop, bool pre_download) override;
  void OnResult(WPARAM wparam, LPARAM lparam) override;
  void Stop() override { search_.Stop(); }

 private:
  struct Cookie {
    int32_t item_id;
    bool pre_download;
  };

  CVrnPlaylistCtrl& panel_;
  CSearchMusic search_;
  bool started_ = false;
  // By the number that travels as the request's cookie.
  std::map<LPARAM, Cookie> cookies_;
  LPARAM last_cookie_ = 0;
};

}  // namespace ovix::marlet
