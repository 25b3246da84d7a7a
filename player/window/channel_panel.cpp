#include "player/window/channel_panel.h"

#include <cstring>

#include "player/app/player_app.h"

namespace ovix::player {

LRESULT ChannelPanel::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      list_ = channellist_create(window());
      ready_ = list_ != nullptr;
      if (ready_) {
        channellist_set_callback(&ChannelPanel::OnChannelItem, this);
        playlist_set_operation_callback(&ChannelPanel::OnPlaylistOperation, this);
      }
      return 0;
    case WM_SIZE:
      if (ready_) channellist_set_position(0, 0, LOWORD(lparam), HIWORD(lparam));
      return 0;
    case WM_DESTROY:
      ready_ = false;
      list_ = nullptr;
      break;
  }
  return ui::Window::HandleMessage(message, wparam, lparam);
}

void ChannelPanel::OnChannelItem(const ChannelItem* item, void* user) {
  if (!item) return;
  const int row = playlist_add_item_byname(item->name, item->url, item->parameters);
  playlist_set_item_song_info(row, item->singer, item->song);
  if (std::strcmp(item->play, "true") == 0 && row > 0) playlist_play_item(row);
  static_cast<void>(user);
}
void ChannelPanel::OnPlaylistOperation(int code, INT_PTR argument, void* user) {
  static_cast<ChannelPanel*>(user)->app_.OnPlaylistOperation(code, argument);
}

}  // namespace ovix::player
