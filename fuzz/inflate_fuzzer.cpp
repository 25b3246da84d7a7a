// Compressed entries of catalogue packages: inflating stops at its limit, whatever the stream.
#include <cstdint>
#include <cstdlib>

#include "common/base/compression.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kLimit = 1 << 20;
  const auto inflated = ovix::base::Inflate(ovix::base::ByteSpan(data, size), kLimit);
  if (inflated && inflated->size() > kLimit) std::abort();
  return 0;
}
