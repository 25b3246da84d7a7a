#include "common/interfaces/marlet_exports.h"
#include "player/app/debug_log.h"
#include "player/app/player_app.h"
#include "player/app/window_position.h"
#include "player/window/channel_panel.h"

// Ovix.cfg: read once at start, written once at exit.
namespace ovix::player {

void PlayerApp::LoadSettings() {
  DebugLog("OVIX: Load settings");
  settings_.Load(settings_path_);
  recent_files_.Load(settings_);
  const SIZE screen{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  const auto stored = ParsePosition(settings_.GetString("Player", "Position"));
  const RECT place = stored ? ClampMainPosition(*stored, screen, {kMinimumWidth, kMinimumHeight})
                            : DefaultMainPosition(screen);
  SetWindowPos(window(), nullptr, place.left, place.top, place.right - place.left,
               place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void PlayerApp::SaveSettings() {
  WINDOWPLACEMENT placement{.length = sizeof placement};
  GetWindowPlacement(window(), &placement);
  settings_.SetString("Player", "Maximize", IsZoomed(window()) ? "1" : "0");
  settings_.SetString("Player", "Position", FormatPosition(placement.rcNormalPosition));
  settings_.SetString("Player", "Silent", muted_ ? "1" : "0");
  settings_.SetString("Player", "Volume", std::to_string(volume_));
  recent_files_.Write(settings_);
  int row = -1;
  int item_id = 0;
  if (panel_->ready() && playlist_get_current_playitem(&row, &item_id) == 0) row = -1;
  DebugLog("OVIX: Write PlayItemIndex = %d", row);
  settings_.SetString("ChannelList", "PlayItemIndex", std::to_string(row));
  if (!settings_.Save(settings_path_)) DebugLog("OVIX: Save settings failed.");
}

}  // namespace ovix::player
