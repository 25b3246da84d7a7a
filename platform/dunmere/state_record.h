#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/base/bytes.h"

namespace ovix::dunmere {

// What `<name>.wxq.cfg` keeps of a download that has not finished, so that it can go on after a
// restart: the address, how far it came, and what the server said the file was. Little-endian:
// "WXQ1", u64 size (kUnknownSize when the server gave none), u64 bytes written, then the address,
// the entity tag and the last-modified text, each a u16 byte count and UTF-8 bytes.
struct StateRecord {
  static constexpr uint64_t kUnknownSize = ~uint64_t{0};

  uint64_t size = kUnknownSize;
  uint64_t written = 0;
  std::string url;
  std::string entity_tag;
  std::string last_modified;

  // The value for If-Range, which makes a server send the whole file again when it changed.
  std::string Validator() const { return entity_tag.empty() ? last_modified : entity_tag; }
};

// No state file is longer.
inline constexpr size_t kLongestStateFile = 0x40000;

base::Bytes EncodeStateRecord(const StateRecord& record);
std::optional<StateRecord> DecodeStateRecord(base::ByteSpan bytes);

}  // namespace ovix::dunmere
