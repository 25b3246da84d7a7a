#include "plugins/skiffen/hex_text.h"

#include "common/base/encoding.h"

namespace ovix::skiffen {

std::string cid_to_hex(std::span<const uint8_t, 20> cid) {
  return base::ToHex(cid);
}

}  // namespace ovix::skiffen
