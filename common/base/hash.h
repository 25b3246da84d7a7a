#pragma once

#include <windows.h>

#include <bcrypt.h>

#include <optional>
#include <string>

#include "common/base/bytes.h"
#include "common/base/unique_resource.h"

namespace ovix::base {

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
  UniqueResource<BCRYPT_HASH_HANDLE, &BCryptDestroyHash> hash_;
};

Bytes Hash(HashAlgorithm algorithm, ByteSpan bytes);
std::optional<Bytes> HashFile(HashAlgorithm algorithm, const std::wstring& path);
// From the start of a file that is already open.
std::optional<Bytes> HashOpenFile(HashAlgorithm algorithm, File& file);

}  // namespace ovix::base
