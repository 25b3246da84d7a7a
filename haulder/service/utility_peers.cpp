#include "haulder/service/utility_peers.h"

namespace ovix::haulder {

// The seed record's reading belongs to the torrent task, which is not served yet.
std::optional<TorrentSummary> ReadTorrentSummary(const DownloadEngineTable&, const std::wstring&) {
  return std::nullopt;
}

}  // namespace ovix::haulder
