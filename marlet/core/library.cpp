#include "marlet/core/library.h"

#include "marlet/core/data_center.h"
#include "marlet/core/log.h"
#include "marlet/core/playlist_panel.h"

namespace ovix::marlet {
namespace {

PlaylistPanel* g_playlist_panel = nullptr;

constexpr wchar_t kReleaseModule[] = L"marlet_release";

void Stop(ReleasablePart* part, const wchar_t* line) {
  if (!part) return;
  part->UnInit();
  LogInfo(kReleaseModule, L"%s", line);
}

}  // namespace

void SetPlaylistCtrl(PlaylistPanel* panel) {
  g_playlist_panel = panel;
}

PlaylistPanel* PlaylistCtrl() {
  return g_playlist_panel;
}

LibraryParts& Parts() {
  static LibraryParts parts;
  return parts;
}

void MarletInit() {
  InitLogMode();
  ConnectDataCenter();
}

void MarletRelease() {
  const LibraryParts& parts = Parts();
  Stop(parts.video_channel, L"g_pVideoChannel UnInit");
  Stop(parts.top_music, L"g_pTopMusic UnInit");
  Stop(parts.update_thread, L"g_gUpdateThread UnInit");
  Stop(parts.net_downloader, L"g_pINetDownloader PreRelease");
  ReleaseDataCenter();
}

}  // namespace ovix::marlet
