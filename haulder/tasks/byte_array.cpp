#include "haulder/tasks/byte_array.h"

#include "common/base/text.h"
#include "common/com/variant.h"

namespace ovix::haulder {

bool GiveByteArray(VARIANT& out, base::ByteSpan bytes) {
  VariantClear(&out);
  com::Variant array = com::Variant::ByteArray(bytes);
  if (array.type() != (VT_ARRAY | VT_I1)) return false;
  out = array.Detach();
  return true;
}

void WriteTextField(base::ByteWriter& writer, std::wstring_view text, size_t units) {
  const std::wstring_view cut = base::CutText(text, units - 1);
  writer.WriteUtf16(cut);
  writer.WriteZeros((units - cut.size()) * 2);
}

std::optional<base::ByteSpan> ReadByteArray(const VARIANT& value, size_t size) {
  const auto bytes = com::BytesOf(value);
  if (!bytes || bytes->size() < size) return std::nullopt;
  return bytes;
}

}  // namespace ovix::haulder
