#include "verlon/pack_info.h"

#include "common/com/bstr.h"
#include "common/com/variant.h"

namespace ovix::verlon {

STDMETHODIMP VrnPackInfo::SetPackInfo(BSTR label, VARIANT value) {
  if (!binding_.bound()) return E_FAIL;
  return com::Guard([&] {
    const std::optional<std::wstring_view> text = com::TextOf(value);
    if (!text) return S_FALSE;
    // Each call appends, so earlier values of the label stay.
    const xml::Node element = binding_.node().AppendElement(com::BstrView(label));
    if (!element) return S_FALSE;
    element.SetText(*text);
    return binding_.SaveChange();
  });
}

STDMETHODIMP VrnPackInfo::SetPackID(BSTR id) {
  if (!binding_.bound()) return E_FAIL;
  return com::Guard([&] {
    binding_.node().SetAttribute(L"id", com::BstrView(id));
    return binding_.SaveChange();
  });
}

STDMETHODIMP VrnPackInfo::GetPackInfo(BSTR label, VARIANT* value) {
  if (!binding_.bound()) return E_FAIL;
  if (!value) return E_POINTER;
  return com::Guard([&] {
    const xml::Node element = binding_.node().Element(com::BstrView(label));
    if (!element) return S_FALSE;
    *value = com::Variant::Text(element.text()).Detach();
    return S_OK;
  });
}

STDMETHODIMP VrnPackInfo::GetPackID(BSTR* id) {
  if (!binding_.bound()) return E_FAIL;
  return com::Guard([&] { return com::ReturnBstr(AttributeText(binding_.node(), L"id"), id); });
}

}  // namespace ovix::verlon
