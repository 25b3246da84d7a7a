#pragma once

#include "common/base/bytes.h"

namespace ovix::base {

enum class CipherDirection { kEncrypt, kDecrypt };

// AES-128 in ECB mode through CNG, over whole 16-byte blocks and without padding: the caller pads.
// Throws std::runtime_error when the key is not 16 bytes, the data is not whole blocks or the
// system's provider fails.
Bytes AesEcb(CipherDirection direction, ByteSpan key, ByteSpan data);

}  // namespace ovix::base
