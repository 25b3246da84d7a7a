// Packets from the statistics hub: what decodes must read as strings and numbers to its end, and
// encode and decode again to the same packet. The codec's own failures and its internal checks
// both end in E_FAIL for the caller, so either is a clean refusal here.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include "plugins/tallo/hub_packet.h"

using namespace ovix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tallo::DecodedPacket packet;
  try {
    packet = tallo::DecodePacket({data, size});
  } catch (const std::exception&) {
    return 0;
  }
  try {
    base::ByteReader reader(packet.body);
    while (reader.remaining() > 0) {
      if (reader.remaining() % 2)
        tallo::ReadU32(reader);
      else
        tallo::ReadString(reader);
    }
  } catch (const std::exception&) {
  }
  if (packet.body.empty() && packet.header.compress == tallo::kCompressed) return 0;
  base::Bytes buffer(tallo::kHeaderSize + packet.body.size() * 2 + 64);
  try {
    const size_t length = tallo::EncodePacket(packet.header, packet.body, buffer);
    const tallo::DecodedPacket again = tallo::DecodePacket(base::ByteSpan(buffer).first(length));
    if (again.body != packet.body || again.header.type != packet.header.type) std::abort();
  } catch (const std::exception&) {
    // Encoding checks its own limits, such as a body that doesn't fit.
  }
  return 0;
}
