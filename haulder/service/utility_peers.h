#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "haulder/engine/download_engine.h"

namespace ovix::haulder {

// What the torrent utilities give of a seed file.
struct TorrentSummary {
  struct File {
    uint64_t size = 0;
    // Inside the torrent, and the file's own name.
    std::wstring path;
    std::wstring name;
  };
  std::array<uint8_t, 20> info_hash{};
  std::wstring title;
  std::wstring publisher;
  std::wstring publisher_url;
  std::vector<File> files;
  std::vector<std::wstring> trackers;
};

// The engine's reading of a torrent file, released before this returns; nothing when it fails.
std::optional<TorrentSummary> ReadTorrentSummary(const DownloadEngineTable& engine,
                                                 const std::wstring& path);

}  // namespace ovix::haulder
