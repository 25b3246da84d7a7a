#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "haulder/engine/download_engine.h"

namespace ovix::haulder {

// A torrent's description as the engine reads it, in UTF-16, each text cut to its field.
struct BTSeedInfo {
  static constexpr size_t kTitleUnits = 1024;
  static constexpr size_t kNameUnits = 256;
  static constexpr size_t kPathUnits = 1024;
  static constexpr size_t kTrackerUnits = 1024;
  static constexpr size_t kPublisherUnits = 8192;
  static constexpr size_t kPublisherUrlUnits = 1024;
  // More than this many files or trackers from the engine is taken for a damaged record.
  static constexpr uint32_t kMostFiles = 10000;
  static constexpr uint32_t kMostTrackers = 256;

  struct File {
    uint64_t size = 0;
    std::wstring name;
    // Inside the torrent, below the folder that the task saves into.
    std::wstring path;
  };

  std::array<uint8_t, 20> info_hash{};
  std::wstring title;
  std::vector<File> files;
  std::vector<std::wstring> trackers;
  std::wstring publisher;
  std::wstring publisher_url;
};

// `parse_seed_file` of the torrent at `path`, converted and released. Nothing when the engine
// cannot read it, or when its record is out of bounds or names a file outside the folder; for
// those two `unsafe` is set.
std::optional<BTSeedInfo> ParseSeedFile(const DownloadEngineTable& engine, const std::wstring& path,
                                        bool* unsafe = nullptr);

// An ed2k link as the engine reads it: size, name and the 16-byte file hash.
struct Ed2kLinkInfo {
  static constexpr size_t kNameUnits = 1024;
  static constexpr uint32_t kSize = 2072;

  uint64_t file_size = 0;
  std::wstring file_name;
  std::array<uint8_t, 16> hash{};

  // The 2072-byte record that crosses COM: size, name of 1024 units, hash at 2056.
  void AppendTo(base::ByteWriter& writer) const;
};

// `parse_ed2k_url` of the link. Nothing when the engine refuses it.
std::optional<Ed2kLinkInfo> ParseEd2kLink(const DownloadEngineTable& engine,
                                          std::wstring_view link);

}  // namespace ovix::haulder
