#pragma once

#include <optional>
#include <string>

#include "common/base/bytes.h"
#include "common/base/unique_resource.h"

namespace ovix::base {

// Frees a hash object of the system's provider.
void DestroyHashHandle(void* hash);
class File;

enum class HashAlgorithm { kMd5, kSha1, kSha256 };

// A digest over pieces of data. Throws std::runtime_error if the system's provider fails.
class Hasher {
 public:
  explicit Hasher(HashAlgorithm algorithm);

  void Update(ByteSpan bytes);

  // The hasher is spent afterwards.
  Bytes Finish();

 private:
  size_t digest_size_;
  UniqueResource<void*, &DestroyHashHandle> hash_;
};

Bytes Hash(HashAlgorithm algorithm, ByteSpan bytes);
// From the start of a file that is already open.
std::optional<Bytes> HashOpenFile(HashAlgorithm algorithm, File& file);

}  // namespace ovix::base
