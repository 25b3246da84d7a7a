#pragma once

#include <windows.h>

#include <oleauto.h>

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "common/base/bytes.h"
#include "common/base/unique_resource.h"

namespace ovix::com {

using UniqueSafeArray = base::UniqueResource<SAFEARRAY*, &SafeArrayDestroy>;

// Owns a VARIANT. The type is always named, since peers depend on it.
class Variant {
 public:
  Variant() = default;
  explicit Variant(const VARIANT& borrowed);
  Variant(const Variant& other) : Variant(other.value_) {}
  Variant(Variant&& other) noexcept : value_(other.Detach()) {}
  Variant& operator=(Variant other) noexcept {
    std::swap(value_, other.value_);
    return *this;
  }
  ~Variant() { VariantClear(&value_); }

  // Takes over a VARIANT that the caller made; a copy would turn a null BSTR into an empty one.
  static Variant Adopt(VARIANT value) {
    Variant variant;
    variant.value_ = value;
    return variant;
  }
  // `type` is one of the integer types or VT_BOOL; the value is cut to its width.
  static Variant Integer(VARTYPE type, int64_t value);
  static Variant Text(std::wstring_view text);
  // A one-dimensional array of VT_I1 or VT_UI1.
  static Variant ByteArray(base::ByteSpan bytes, VARTYPE element_type = VT_I1);

  VARTYPE type() const { return value_.vt; }
  const VARIANT& get() const { return value_; }

  // For out parameters: clears the old value and lends its place.
  VARIANT* put() {
    VariantClear(&value_);
    return &value_;
  }

  [[nodiscard]] VARIANT Detach() { return std::exchange(value_, {}); }

 private:
  VARIANT value_{};
};

// Each reads a borrowed VARIANT only when its type says that it holds such a value. The views live
// as long as the VARIANT does.
std::optional<int64_t> IntegerOf(const VARIANT& value);
std::optional<std::wstring_view> TextOf(const VARIANT& value);
std::optional<base::ByteSpan> BytesOf(const VARIANT& value);

// Copies of the elements of a one-dimensional SAFEARRAY of VARIANT; none for null.
std::vector<Variant> VariantsOf(SAFEARRAY* array);
// A new one-dimensional SAFEARRAY of VARIANT holding copies. Throws when memory runs out.
UniqueSafeArray MakeVariantArray(std::span<const Variant> elements);

}  // namespace ovix::com
