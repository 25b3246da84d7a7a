/*
 * Flattens a VARIANT into bytes and rebuilds it. An image starts with the two-byte type, which
 * decides the layout of the rest: terminated UTF-16 text, raw array bytes or a fixed-size scalar.
 * Both directions refuse other types and images of `kLongestImage` bytes or more.
 */
#include "haulder/config/config_image.h"

#include <cstring>

namespace ovix::haulder {
namespace {

// Two bytes of type, six of padding and eight of data.
constexpr size_t kScalarImage = 16;

// These types keep their whole value inside the VARIANT. Types that hold a pointer must stay out,
// as a stored address means nothing when read back.
bool IsScalar(VARTYPE type) {
  switch (type) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_UI2:
    case VT_I4:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
    case VT_BOOL:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_ERROR:
      return true;
    default:
      return false;
  }
}

bool IsByteArray(VARTYPE type) {
  return type == (VT_ARRAY | VT_I1) || type == (VT_ARRAY | VT_UI1);
}

}  // namespace

std::optional<base::Bytes> EncodeConfigImage(const VARIANT& value) {
  base::ByteWriter writer;
  writer.Write<uint16_t>(value.vt);
  if (value.vt == VT_BSTR) {
    const auto text = com::TextOf(value).value_or(L"");
    // The text "ab" takes 2 + 4 + 2 = 8 bytes with type and terminator.
    writer.WriteUtf16(text);
    writer.Write<uint16_t>(0);
  } else if (IsByteArray(value.vt)) {
    const auto bytes = com::BytesOf(value);
    if (!bytes) return std::nullopt;
    writer.WriteBytes(*bytes);
  } else if (IsScalar(value.vt)) {
    writer.WriteZeros(6);
    uint64_t data = 0;
    std::memcpy(&data, &value.llVal, sizeof(data));
    writer.Write<uint64_t>(data);
  } else {
    return std::nullopt;
  }
  if (writer.size() >= kLongestImage) return std::nullopt;
  return writer.Take();
}

std::optional<com::Variant> DecodeConfigImage(base::ByteSpan image) {
  if (image.size() < 2 || image.size() >= kLongestImage) return std::nullopt;
  base::ByteReader reader(image);
  const auto type = reader.Read<uint16_t>();
  if (type == VT_BSTR) {
    if (image.size() % 2 != 0 || image.size() < 4) return std::nullopt;
    std::wstring text = reader.ReadUtf16(static_cast<uint32_t>((image.size() - 2) / 2));
    // Cuts at the first null; without one, the whole text is kept.
    text = text.substr(0, text.find(L'\0'));
    return com::Variant::Text(text);
  }
  // Removing the array flag leaves the element type. An image of just two bytes has no elements.
  if (IsByteArray(type)) return com::Variant::ByteArray(image.subspan(2), type & ~VT_ARRAY);
  if (!IsScalar(type) || image.size() != kScalarImage) return std::nullopt;
  reader.Skip(6);
  const auto data = reader.Read<uint64_t>();
  VARIANT value{};
  value.vt = type;
  std::memcpy(&value.llVal, &data, sizeof(data));
  return com::Variant::Adopt(value);
}

}  // namespace ovix::haulder
