#pragma once

#include <windows.h>

#include "common/interfaces/marlet_exports.h"
#include "player/window/frame_window.h"

namespace ovix::player {

class PlayerApp;

// The skinned window that holds Marlet's channel list and hears the playlist's callbacks. It is
// docked beside the main window as a window of its own, or embedded in it.
class ChannelPanel : public CSkinWindow {
 public:
  static constexpr int kMinWidth = 230;
  static constexpr int kMinHeight = 30;

  explicit ChannelPanel(PlayerApp& app) : app_(app) {}

  bool ready() const { return list_ != nullptr; }

 protected:
  void OnCreate() override;
  void OnActivate(WPARAM state) override;
  void OnClose() override;
  void OnLayout() override;
  void OnHostChanged(CSkinWindow* old_host) override;
  LRESULT OnOtherMessage(UINT message, WPARAM wparam, LPARAM lparam) override;

 private:
  static void OnChannelItem(const ChannelItem* item, void* user);
  static void OnPlaylistOperation(int code, INT_PTR argument, void* user);

  PlayerApp& app_;
  HWND list_ = nullptr;
};

}  // namespace ovix::player
