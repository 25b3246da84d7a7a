#pragma once

#include <windows.h>

#include <oaidl.h>

#include <optional>

#include "common/base/bytes.h"
#include "common/com/variant.h"

// The image of a configuration value in its stream, little-endian: a text is u16 vt 8 and the
// UTF-16 text with its terminator; a byte array u16 vt and its bytes; any other value the 16 bytes
// of a VARIANT (u16 vt, three reserved u16 and 8 bytes of data).
namespace ovix::haulder {

// An image is valid from 2 up to this many bytes, exclusive.
inline constexpr size_t kLongestImage = 8192;

// Nothing for a value that holds a pointer other than a text's or a byte array's, or whose image
// would be too long to load again.
std::optional<base::Bytes> EncodeConfigImage(const VARIANT& value);
std::optional<com::Variant> DecodeConfigImage(base::ByteSpan image);

}  // namespace ovix::haulder
