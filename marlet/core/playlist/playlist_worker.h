#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "common/base/worker.h"

namespace ovix::marlet {

// Messages between the worker and the panel, on the panel's window.
// Posted: wParam the item id, lParam global memory of the probe's report, now the panel's.
inline constexpr UINT kWmPlaylistProbeDone = 1357;
// Posted: wParam the item id, lParam the `ItemInfoRequest`, now the panel's.
inline constexpr UINT kWmPlaylistItemInfo = 1358;
// Sent: wParam the content id as a BSTR that the worker keeps, lParam the request. The answer is a
// `LocalLookup`.
inline constexpr UINT kWmPlaylistLocalLookup = 1359;

enum class LocalLookup : LRESULT {
  // The content cache knows the file as music or a movie.
  kKnown = 0,
  kKnownAsOther = 1,
  kUnknown = 2,
};

// What the worker learnt of one added file. Its texts are bounded as the fields that the content
// cache fills are.
struct ItemInfoRequest {
  static constexpr size_t kMaxProp = 127;
  static constexpr size_t kMaxTitle = 259;
  static constexpr size_t kMaxSinger = 127;

  std::wstring prop;
  // The row's name at the add, replaced by a title from the content cache.
  std::wstring title;
  std::wstring singer;
  bool prop_changed = false;
  bool title_found = false;
  bool singer_found = false;
  bool query_online = false;
};

// Identifies local music files off the panel's thread: their content id and size, then the
// content cache (asked on the panel's thread) and the media probe. The worker never touches rows.
class PlaylistWorker {
 public:
  PlaylistWorker();
  PlaylistWorker(const PlaylistWorker&) = delete;
  PlaylistWorker& operator=(const PlaylistWorker&) = delete;
  ~PlaylistWorker() { Stop(); }

  void SetOwner(HWND owner);
  // Loads the probe and starts the thread, once. A missing probe only skips that step.
  void Start();
  bool started() const { return started_; }
  bool has_probe() const;
  void Queue(int32_t item_id, std::wstring path, std::unique_ptr<ItemInfoRequest> request);
  // Drops what waits and ends the thread after its current job, answering its messages meanwhile.
  void Stop();

 private:
  struct Shared;

  std::shared_ptr<Shared> shared_;
  base::Worker thread_;
  bool started_ = false;
};

}  // namespace ovix::marlet
