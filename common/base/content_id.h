#pragma once

#include <array>
#include <optional>
#include <string>

#include "common/base/file.h"

// A content id names a file by its bytes: the SHA-1 of a small file, or of three samples of a large
// one, taken at its start, at a third of its size and at its end.
namespace ovix::base {

using ContentDigest = std::array<uint8_t, 20>;

// The digest of the file's first `size` bytes. Nothing if the file is shorter or cannot be read.
std::optional<ContentDigest> ComputeContentDigest(File& file, uint64_t size);

// The id that the player, the playlist and the content servers share, as 40 upper-case hexadecimal
// digits. It goes by the low 32 bits of the size; peer transfers use all 64.
std::optional<std::string> ComputeContentId(const std::wstring& path);

}  // namespace ovix::base
