// Transport streams: the rewriting reads nothing past its input, whether whole or in pieces, and
// what it makes is the same either way.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform/tembrox/transport_remux.h"

using namespace ovix::tembrox;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  const auto whole = RemuxTransportStream(bytes);
  // Pieces of an odd size, so that packets and sections fall across them.
  TransportRemuxer remuxer;
  ovix::base::Bytes pieced;
  bool going = true;
  for (size_t at = 0; at < size && going; at += 97)
    going = remuxer.Feed(bytes.subspan(at, std::min<size_t>(97, size - at)), pieced);
  going = going && remuxer.Finish(pieced);
  if (going != whole.has_value() || (whole && *whole != pieced)) std::abort();
  return 0;
}
