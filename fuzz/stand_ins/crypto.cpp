// Natively there is no system provider of hashes and ciphers. The fuzzers look for faults in how
// bytes are taken apart, not in the cryptography, so these stand-ins keep only the shapes: a hash
// is zeros of the algorithm's size, and the cipher leaves whole blocks as they are and refuses the
// same input as the real one.
#include <stdexcept>

#include "common/base/cipher.h"
#include "common/base/hash.h"

namespace ovix::base {

Bytes Hash(HashAlgorithm algorithm, ByteSpan) {
  constexpr size_t kSizes[] = {16, 20, 32};
  return Bytes(kSizes[static_cast<size_t>(algorithm)]);
}

Bytes AesEcb(CipherDirection, ByteSpan key, ByteSpan data) {
  if (key.size() != 16 || data.size() % 16 != 0) throw std::runtime_error("bad key or data");
  return ToBytes(data);
}

}  // namespace ovix::base
