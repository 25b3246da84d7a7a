#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/base/bytes.h"

// Reading torrent (seed) files: bencoded dictionaries, bounded in size, depth and counts. No
// Windows header, so this also compiles natively.
namespace ovix::dunmere {

// Above these a seed is refused rather than cut, so that no file of it is silently dropped.
inline constexpr size_t kLongestSeedFile = 32 * 1024 * 1024;
inline constexpr size_t kMostSeedFiles = 10000;
inline constexpr size_t kMostSeedTrackers = 256;
inline constexpr size_t kDeepestBencode = 32;

struct SeedFileEntry {
  uint64_t size = 0;
  // UTF-8. The path inside the torrent, levels joined by '\', beginning with the torrent's own
  // folder when it has more than one file; the name is its last level.
  std::string name;
  std::string path;
};

struct SeedDescription {
  // SHA-1 of the bencoded info dictionary as it stands in the file.
  std::array<uint8_t, 20> info_hash{};
  std::string title;
  std::vector<SeedFileEntry> files;
  std::vector<std::string> trackers;
  std::string publisher;
  std::string publisher_url;
};

// The info dictionary's bytes and the description; nothing for bytes that are not a well-formed
// torrent within the bounds, or that name an empty path level. Whether each level is a plain file
// name is for the caller to check, where the file system's rules are known.
struct ParsedSeed {
  SeedDescription description;
  base::ByteSpan info;
};
std::optional<ParsedSeed> ParseSeed(base::ByteSpan bytes);

}  // namespace ovix::dunmere
