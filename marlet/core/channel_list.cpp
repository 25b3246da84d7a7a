#include "marlet/core/channel_list.h"

#include <memory>

#include "common/base/module.h"
#include "marlet/catalogue/channel_list_ctrl.h"
#include "marlet/core/conversion.h"
#include "marlet/core/log.h"
#include "marlet/core/playlist/playlist_api.h"
#include "marlet/core/playlist_panel.h"
#include "marlet/core/playlist_play_urls.h"

namespace ovix::marlet {
namespace {

// The channel-list window and the playlist exports' way into its panel: one for the process,
// made by the first channellist_create and freed when the library unloads.
struct ChannelList {
  CChannelListCtrl window;
  std::unique_ptr<PlaylistApi> playlist;
  std::unique_ptr<PlaylistPlayUrls> play_urls;
};

ChannelList& Instance() {
  static ChannelList list;
  return list;
}

}  // namespace

HWND ChannelListCreate(HWND parent) {
  ChannelList& list = Instance();
  // The host calls this once; a second call gets the window that exists.
  if (list.window.window()) return list.window.window();
  list.window.SetDestroyHandler([] { SetPlaylistCtrl(nullptr); });
  if (!list.window.Create(parent, base::ProgramFolder() + L"playlist.cfg")) return nullptr;
  CVrnPlaylistCtrl& panel = list.window.playlist_panel();
  panel.SetLogSink([](const std::wstring& line) { LogInfo(L"playlist", L"%ls", line.c_str()); });
  list.play_urls = std::make_unique<PlaylistPlayUrls>(panel);
  list.playlist = std::make_unique<PlaylistApi>(panel, AnsiConversionCodePage());
  SetPlaylistCtrl(list.playlist.get());
  return list.window.window();
}

int ChannelListSetPosition(int x, int y, int cx, int cy) {
  const HWND window = Instance().window.window();
  return window ? SetWindowPos(window, nullptr, x, y, cx, cy, 0) : 0;
}

void* ChannelListSetCallback(ChannelListCallback callback, void* user) {
  ChannelList& list = Instance();
  return list.window.window() ? list.window.SetCallback(callback, user) : nullptr;
}

}  // namespace ovix::marlet
