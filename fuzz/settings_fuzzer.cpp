// Ovix.cfg and playlist.cfg as they may be found on disk: whatever decodes must encode and decode
// again to the same entries.
#include <cstdint>
#include <cstdlib>

#include "common/base/settings_format.h"

namespace {

template <class Char>
void RoundTrip(ovix::base::ByteSpan bytes) {
  const auto entries = ovix::base::DecodeSettings<Char>(bytes);
  const ovix::base::Bytes encoded = ovix::base::EncodeSettings(entries);
  if (ovix::base::DecodeSettings<Char>(encoded) != entries) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ovix::base::ByteSpan bytes(data, size);
  RoundTrip<char>(bytes);
  RoundTrip<wchar_t>(bytes);
  return 0;
}
