#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "common/base/bytes.h"

// The framing of the catalogue's update package: the mark, a fixed header, then records of a
// 32-bit name length, the name's bytes, a 32-bit data length and the data. No Windows header, so
// the reader also builds natively.
namespace ovix::marlet {

inline constexpr std::string_view kPackageMark = "1.0.0.1";
inline constexpr size_t kPackageHeaderSize = 36;

struct PackageRecord {
  std::string_view name;  // ANSI bytes, as the package holds them
  base::ByteSpan data;
};

// Every record, or nothing when the bytes are no package, or a length or the header runs past
// the end, or a name holds a NUL.
std::optional<std::vector<PackageRecord>> ReadPackageRecords(base::ByteSpan package);

}  // namespace ovix::marlet
