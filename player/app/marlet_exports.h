#pragma once

#include <functional>
#include <string>

#include "common/interfaces/marlet_exports.h"
#include "player/app/debug_log.h"
#include "player/app/marlet_bridge.h"

namespace ovix::player {

// Marlet's exports, with the panel guard: the playlist answers only once the channel list exists.
class MarletExports : public MarletBridge {
 public:
  explicit MarletExports(std::function<bool()> panel_ready)
      : panel_ready_(std::move(panel_ready)) {}

  void Log(std::string_view line) override { DebugLog("%.*s", int(line.size()), line.data()); }
  void ClearPlaylist() override {
    if (panel_ready_()) playlist_clear();
  }
  int AddPlaylistItem(std::string_view url, std::string_view prop) override {
    return panel_ready_() ? playlist_add_item(std::string(url).c_str(), std::string(prop).c_str())
                          : -1;
  }
  int AddPlaylistItemByName(std::string_view name, std::string_view url,
                            std::string_view prop) override {
    return panel_ready_()
               ? playlist_add_item_byname(std::string(name).c_str(), std::string(url).c_str(),
                                          std::string(prop).c_str())
               : -1;
  }
  void PlayPlaylistItem(int row) override {
    if (panel_ready_()) playlist_play_item(row);
  }
  int PlaylistRowCount() override { return panel_ready_() ? playlist_get_item_count() : 0; }
  void SetStatInteger(int key, int value) override { datacenter_setinteger(key, value); }
  void SetStatText(int key, std::string_view text) override {
    datacenter_setstring(key, std::string(text).c_str());
  }

 private:
  std::function<bool()> panel_ready_;
};

}  // namespace ovix::player
