#pragma once

#include <windows.h>

#include <oaidl.h>

#include <optional>
#include <string_view>

#include "common/base/bytes.h"

// The service's fixed-layout records cross COM as the bytes of a one-dimensional byte array.
namespace ovix::haulder {

// Clears the caller's VARIANT and puts a VT_ARRAY | VT_I1 of the bytes in it.
bool GiveByteArray(VARIANT& out, base::ByteSpan bytes);

// A text field of `units` UTF-16 units, cut to leave room for its terminator.
void WriteTextField(base::ByteWriter& writer, std::wstring_view text, size_t units);

// The bytes of a byte array that holds at least `size` of them; nothing for any other value, so a
// short array is never read past its end.
std::optional<base::ByteSpan> ReadByteArray(const VARIANT& value, size_t size = 0);

// The same for an array of any element type, read as its bytes.
std::optional<base::ByteSpan> ReadArrayBytes(const VARIANT& value, size_t size);

}  // namespace ovix::haulder
