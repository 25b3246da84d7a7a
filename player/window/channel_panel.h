#pragma once

#include <windows.h>

#include "common/interfaces/marlet_exports.h"
#include "common/ui/window.h"

namespace ovix::player {

class PlayerApp;

// Holds Marlet's channel list and hears the playlist's callbacks.
class ChannelPanel : public ui::Window {
 public:
  explicit ChannelPanel(PlayerApp& app) : app_(app) {}

  bool Create(HWND parent) {
    return ui::Window::Create(
        {.name = L"OvixChannelPanel"},
        {.parent = parent, .style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, .text = L"在线播放"});
  }
  bool ready() const { return list_ != nullptr; }

 protected:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;

 private:
  static void OnChannelItem(const ChannelItem* item, void* user);
  static void OnPlaylistOperation(int code, INT_PTR argument, void* user);

  PlayerApp& app_;
  HWND list_ = nullptr;
  bool ready_ = false;
};

}  // namespace ovix::player
