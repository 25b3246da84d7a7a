/*
 * Fits the channel list into a skinned window and passes what the list reports on to the playlist
 * and the application. OnCreate hands `this` to both C callbacks, which cast it back. From then on
 * list_ decides whether there is anything to lay out, until WM_DESTROY clears it.
 */
#include "player/window/channel_panel.h"

#include <cstring>

#include "player/app/player_app.h"

namespace ovix::player {

void ChannelPanel::OnCreate() {
  list_ = channellist_create(window());
  if (list_) {
    channellist_set_callback(&ChannelPanel::OnChannelItem, this);
    playlist_set_operation_callback(&ChannelPanel::OnPlaylistOperation, this);
  }
  SetMinSize(kMinWidth, kMinHeight);
}

void ChannelPanel::OnActivate(WPARAM state) {
  // The docked windows stay together in the z-order.
  if (LOWORD(state) == WA_ACTIVE && GetFocus() != app_.window()) BringWindowToTop(app_.window());
}

void ChannelPanel::OnClose() {
  if (top_level()) {
    CSkinWindow::OnClose();
    app_.OnPanelClosed();
  } else {
    // Embedded, closing the panel closes the main window; the message is posted, so this handler
    // returns first.
    PostMessageW(app_.window(), WM_CLOSE, 0, 0);
  }
}

// On its own the panel leaves 5 pixels at the sides and bottom and 24 at the top, so 230 by 300
// gives the list 220 by 271.
void ChannelPanel::OnLayout() {
  if (!list_) return;
  if (top_level())
    channellist_set_position(5, 24, width() - 10, height() - 29);
  else
    channellist_set_position(0, 0, width(), height());
}

void ChannelPanel::OnHostChanged(CSkinWindow*) {
  // Embedded, the main window's frame stands round the panel, so its own close button goes.
  close_button().SetVisible(top_level());
  Relayout();
}

LRESULT ChannelPanel::OnOtherMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_DESTROY) list_ = nullptr;
  return CSkinWindow::OnOtherMessage(message, wparam, lparam);
}

void ChannelPanel::OnChannelItem(const ChannelItem* item, void* user) {
  if (!item) return;
  auto* panel = static_cast<ChannelPanel*>(user);
  const int row = playlist_add_item_byname(item->name, item->url, item->parameters);
  playlist_set_item_song_info(row, item->singer, item->song);
  if (std::strcmp(item->play, "true") == 0 && row > 0 && panel->ready()) playlist_play_item(row);
}

void ChannelPanel::OnPlaylistOperation(int code, INT_PTR argument, void* user) {
  static_cast<ChannelPanel*>(user)->app_.OnPlaylistOperation(code, argument);
}

}  // namespace ovix::player
