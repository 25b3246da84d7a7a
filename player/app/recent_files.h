#pragma once

#include <deque>
#include <string_view>

#include "common/base/settings_store.h"
#include "player/playback/play_item.h"

namespace ovix::player {

// The recent files, newest first, as the File menu lists them and Ovix.cfg keeps them.
class RecentFiles {
 public:
  static constexpr size_t kLimit = 10;

  // An item already listed by its url moves to the front as it was stored; a new one goes in front
  // and pushes the oldest out. True when the order changed, so the menu must be rebuilt.
  bool Add(const PlayItem& item);
  void Clear() { items_.clear(); }

  const std::deque<PlayItem>& items() const { return items_; }

  // Replaces the list with the one stored.
  void Load(const base::SettingsFile& settings);
  // Also empties the places of entries that are no longer listed, so cleared files stay cleared.
  void Write(base::SettingsFile& settings) const;

 private:
  std::deque<PlayItem> items_;
};

}  // namespace ovix::player
