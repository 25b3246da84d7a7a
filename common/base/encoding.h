#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/base/bytes.h"

// Bytes as text: hexadecimal, Base64 and percent escapes.
namespace ovix::base {

// Two upper-case digits for each byte.
std::string ToHex(ByteSpan bytes);
std::optional<Bytes> FromHex(std::string_view text);

std::string Base64Encode(ByteSpan bytes);

// Lenient, as the links and answers that use it require: padding is optional and ends the data, and
// a character outside the alphabet counts as all bits set.
std::string Base64Decode(std::string_view text);

// Escapes every byte but ASCII letters, digits and the characters of `keep`.
std::string PercentEncode(std::string_view text, std::string_view keep = "-._~");

// A '%' without two hexadecimal digits stays as it is.
std::string PercentDecode(std::string_view text);

}  // namespace ovix::base
