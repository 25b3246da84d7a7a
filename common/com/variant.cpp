#include "common/com/variant.h"

#include <algorithm>
#include <stdexcept>

#include "common/com/bstr.h"

namespace ovix::com {

Variant::Variant(const VARIANT& borrowed) {
  const HRESULT result = VariantCopy(&value_, const_cast<VARIANT*>(&borrowed));
  if (result == E_OUTOFMEMORY) throw std::bad_alloc();
  if (FAILED(result)) throw std::invalid_argument("a VARIANT of no valid type");
}

Variant Variant::Integer(VARTYPE type, int64_t value) {
  Variant variant;
  variant.value_.vt = type;
  // The narrower members overlay the low bytes of this one.
  variant.value_.llVal = value;
  return variant;
}

Variant Variant::Text(std::wstring_view text) {
  Variant variant;
  variant.value_.bstrVal = Bstr(text).release();
  variant.value_.vt = VT_BSTR;
  return variant;
}

Variant Variant::ByteArray(base::ByteSpan bytes, VARTYPE element_type) {
  UniqueSafeArray array(SafeArrayCreateVector(element_type, 0, static_cast<ULONG>(bytes.size())));
  if (!array) throw std::bad_alloc();
  std::copy_n(bytes.data(), bytes.size(), static_cast<uint8_t*>(array.get()->pvData));
  Variant variant;
  variant.value_.vt = VT_ARRAY | element_type;
  variant.value_.parray = array.release();
  return variant;
}

std::optional<int64_t> IntegerOf(const VARIANT& value) {
  switch (value.vt) {
    case VT_I1:
      return static_cast<int8_t>(value.cVal);
    case VT_UI1:
      return value.bVal;
    case VT_I2:
    case VT_BOOL:
      return value.iVal;
    case VT_UI2:
      return value.uiVal;
    case VT_I4:
    case VT_INT:
      return value.lVal;
    case VT_UI4:
    case VT_UINT:
      return value.ulVal;
    case VT_I8:
    case VT_UI8:
      return value.llVal;
    default:
      return std::nullopt;
  }
}

std::optional<std::wstring_view> TextOf(const VARIANT& value) {
  if (value.vt != VT_BSTR) return std::nullopt;
  return BstrView(value.bstrVal);
}

std::optional<base::ByteSpan> BytesOf(const VARIANT& value) {
  if (value.vt != (VT_ARRAY | VT_I1) && value.vt != (VT_ARRAY | VT_UI1)) return std::nullopt;
  const SAFEARRAY* array = value.parray;
  if (!array || array->cDims != 1 || array->cbElements != 1) return std::nullopt;
  return base::ByteSpan(static_cast<const uint8_t*>(array->pvData), array->rgsabound[0].cElements);
}

std::vector<Variant> VariantsOf(SAFEARRAY* array) {
  std::vector<Variant> elements;
  LONG lower = 0, upper = -1;
  if (!array || SafeArrayGetDim(array) != 1 || FAILED(SafeArrayGetLBound(array, 1, &lower)) ||
      FAILED(SafeArrayGetUBound(array, 1, &upper))) {
    return elements;
  }
  for (LONG i = lower; i <= upper; ++i) {
    Variant element;
    if (SUCCEEDED(SafeArrayGetElement(array, &i, element.put()))) elements.push_back(element);
  }
  return elements;
}

UniqueSafeArray MakeVariantArray(std::span<const Variant> elements) {
  UniqueSafeArray array(SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(elements.size())));
  if (!array) throw std::bad_alloc();
  for (LONG i = 0; i < static_cast<LONG>(elements.size()); ++i) {
    if (FAILED(SafeArrayPutElement(array.get(), &i, const_cast<VARIANT*>(&elements[i].get())))) {
      throw std::bad_alloc();
    }
  }
  return array;
}

}  // namespace ovix::com
