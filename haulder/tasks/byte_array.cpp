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

std::optional<base::ByteSpan> ReadArrayBytes(const VARIANT& value, size_t size) {
  if (!(value.vt & VT_ARRAY) || (value.vt & VT_BYREF)) return std::nullopt;
  const SAFEARRAY* array = value.parray;
  if (!array || array->cDims != 1 || !array->pvData) return std::nullopt;
  const size_t bytes = size_t{array->rgsabound[0].cElements} * array->cbElements;
  if (bytes < size) return std::nullopt;
  return base::ByteSpan(static_cast<const uint8_t*>(array->pvData), bytes);
}

}  // namespace ovix::haulder
