#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "player/app/marlet_bridge.h"

namespace ovix::player::test {

// The data center and log as the player's parts see them: every value and line, in order.
class RecordingMarlet : public MarletBridge {
 public:
  void Log(std::string_view line) override { log.emplace_back(line); }
  void ClearPlaylist() override {}
  int AddPlaylistItem(std::string_view, std::string_view) override { return -1; }
  int AddPlaylistItemByName(std::string_view, std::string_view, std::string_view) override {
    return -1;
  }
  void PlayPlaylistItem(int) override {}
  int PlaylistRowCount() override { return 0; }
  void SetStatInteger(int key, int value) override {
    values.push_back(std::to_string(key) + "=" + std::to_string(value));
  }
  void SetStatText(int key, std::string_view text) override {
    values.push_back(std::to_string(key) + "=" + std::string(text));
  }

  size_t LinesSaying(std::string_view line) const {
    return size_t(std::count(log.begin(), log.end(), line));
  }

  std::vector<std::string> values;
  std::vector<std::string> log;
};

}  // namespace ovix::player::test
