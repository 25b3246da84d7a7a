#include <algorithm>

#include "common/base/format.h"
#include "common/interfaces/marlet_exports.h"
#include "player/app/debug_log.h"
#include "player/app/player_app.h"
#include "player/app/window_position.h"
#include "player/window/channel_panel.h"
#include "player/window/mini_window.h"

// Ovix.cfg: read once at start, written once at exit, and applied again after the options.
namespace ovix::player {
namespace {

constexpr std::string_view kPlayer = "Player";
constexpr std::string_view kChannelList = "ChannelList";

std::string Flag(bool on) {
  return on ? "1" : "0";
}

}  // namespace

void PlayerApp::LoadSettings() {
  DebugLog("OVIX: Load settings");
  settings_.Load(settings_path_);
  ApplySettings();
}

void PlayerApp::ApplySettings() {
  const SIZE screen{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  const auto stored = ParsePosition(settings_.GetString(kPlayer, "Position"));
  const RECT place = stored
                         ? ClampMainPosition(*stored, screen,
                                             {min_width(), frame().top_height + kControlBarHeight})
                         : DefaultMainPosition(screen);
  // A maximised window keeps the screen; its stored place is its normal one.
  if (status() != MaxMinStatus::kMaximized)
    SetWindowPosRect(window(), place, SWP_NOZORDER | SWP_NOACTIVATE);
  if (settings_.GetInt(kPlayer, "Maximize", 0) != 0 && status() != MaxMinStatus::kMaximized)
    SetMaxMinStatus(MaxMinStatus::kMaximized);

  // The stored volume goes to the bar; the players take it once they exist. Applying settings
  // never unmutes.
  volume_bar_.SetPos(std::clamp(settings_.GetInt(kPlayer, "Volume", 70), 0, 100));
  if (menus_.mute_checked() != (settings_.GetInt(kPlayer, "Silent", 0) != 0))
    SetMute(settings_.GetInt(kPlayer, "Silent", 0) != 0);
  else
    ChangeVolume(volume_bar_.GetPos());
  SetTopMost(settings_.GetInt(kPlayer, "TopMost", 0) != 0);

  recent_files_.Load(settings_);
  menus_.RebuildRecentFilesMenu(recent_files_);
  recent_urls_.Load(settings_);

  SetDockMode(settings_.GetInt(kPlayer, "DockMode", 0) != 0);
  SetPanelSide(settings_.GetInt(kPlayer, "PanelLeft", 1) != 0);
  if (panel_ && panel_->window()) {
    const auto panel_stored = ParsePosition(settings_.GetString(kChannelList, "Position"));
    const RECT panel = panel_stored ? ClampPanelPosition(*panel_stored, screen)
                                    : DefaultPanelPosition(WindowRect());
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    if (!dock_mode_) flags |= SWP_NOMOVE;
    SetWindowPosRect(panel_->window(), panel, flags);
    const bool visible = settings_.GetInt(kChannelList, "Visible", 1) != 0;
    if (dock_mode_ && status() == MaxMinStatus::kMaximized) {
      remembered_panel_visible_ = visible;
      panel_stashed_ = true;
    } else {
      menus_.CheckPanelItems(visible);
      ShowPanel(visible, false);
    }
  }
  Relayout();
  // Shown once the panel has its place, so the window does not rearrange itself in view.
  if (!IsWindowVisible(window()) && !(mini_ && mini_->visible())) Show(true);
  skip_step_ = settings_.GetInt(kPlayer, "SkipStep", 5);
}

// The main window's place when neither maximised, minimised nor in full screen, in screen
// coordinates, as it is read back.
RECT PlayerApp::NormalPlace() const {
  if (full_screen_) return normal_rect_;
  if (status() == MaxMinStatus::kNormal) return WindowRect();
  // Kept by the window itself, so it holds whatever way the window was maximised or minimised.
  if (const RECT kept = normal_place(); !IsRectEmpty(&kept)) return kept;
  WINDOWPLACEMENT placement{.length = sizeof placement};
  GetWindowPlacement(window(), &placement);
  MONITORINFO monitor{.cbSize = sizeof monitor};
  if (!GetMonitorInfoW(MonitorFromWindow(window(), MONITOR_DEFAULTTONEAREST), &monitor))
    return placement.rcNormalPosition;
  return WorkspaceToScreen(placement.rcNormalPosition, monitor.rcMonitor, monitor.rcWork);
}

void PlayerApp::WriteSettings() {
  settings_.SetString(kPlayer, "Maximize", Flag(status() == MaxMinStatus::kMaximized));
  settings_.SetString(kPlayer, "Position", FormatPosition(NormalPlace()));
  settings_.SetString(kPlayer, "Silent", Flag(menus_.mute_checked()));
  settings_.SetString(kPlayer, "Volume", base::Format("%d", volume_bar_.GetPos()));
  settings_.SetString(kPlayer, "TopMost", Flag(menus_.top_most_checked()));
  recent_files_.Write(settings_);
  recent_urls_.Write(settings_);
  settings_.SetString(kPlayer, "DockMode", Flag(dock_mode_));
  settings_.SetString(kPlayer, "PanelLeft", Flag(panel_left_));
  if (panel_ && panel_->window()) {
    settings_.SetString(kChannelList, "Position", FormatPosition(panel_->WindowRect()));
    const bool visible = menus_.panel_checked() || (panel_stashed_ && remembered_panel_visible_);
    settings_.SetString(kChannelList, "Visible", Flag(visible));
  }
  int row = -1;
  int item_id = 0;
  if (panel_->ready() && playlist_get_current_playitem(&row, &item_id) == 0) row = -1;
  DebugLog("OVIX: Write PlayItemIndex = %d", row);
  settings_.SetString(kChannelList, "PlayItemIndex", base::Format("%d", row));
  settings_.SetString(kPlayer, "SkipStep", base::Format("%d", skip_step_));
}

void PlayerApp::SaveSettings() {
  DebugLog("OVIX: Save settings");
  // Once per process, however often the exit path runs.
  if (settings_saved_) return;
  settings_saved_ = true;
  WriteSettings();
  if (!settings_.Save(settings_path_)) DebugLog("OVIX: Save settings failed.");
}

}  // namespace ovix::player
