#include "plugins/skiffen/hex_text.h"

#include "common/base/encoding.h"

namespace ovix::skiffen {

std::string byte_to_hex(uint8_t byte) {
  return base::ToHex(base::ByteSpan(&byte, 1));
}

std::string cid_to_hex(std::span<const uint8_t, 20> cid) {
  return base::ToHex(cid);
}

std::string u32_to_decimal(uint32_t value) {
  return std::to_string(value);
}

}  // namespace ovix::skiffen
