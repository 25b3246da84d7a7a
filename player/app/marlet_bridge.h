#pragma once

#include <string_view>

namespace ovix::player {

// What the player asks of Marlet's playlist, log and data center, in one place, so that the
// application and its tests reach the library only through this. Texts are in the ANSI code page,
// as Marlet's exports take them.
class MarletBridge {
 public:
  virtual ~MarletBridge() = default;

  virtual void Log(std::string_view line) = 0;

  virtual void ClearPlaylist() = 0;
  // The new row, or -1.
  virtual int AddPlaylistItem(std::string_view url, std::string_view prop) = 0;
  virtual int AddPlaylistItemByName(std::string_view name, std::string_view url,
                                    std::string_view prop) = 0;
  virtual void PlayPlaylistItem(int row) = 0;
  virtual int PlaylistRowCount() = 0;

  // Usage values, kept by the data center for the next report.
  virtual void SetStatInteger(int key, int value) = 0;
  virtual void SetStatText(int key, std::string_view text) = 0;
};

}  // namespace ovix::player
