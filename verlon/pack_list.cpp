#include "verlon/pack_list.h"

#include "common/com/bstr.h"
#include "verlon/pack_info.h"

namespace ovix::verlon {

STDMETHODIMP VrnPackList::MoveNext(IUnknown** item) {
  if (!binding_.bound()) return E_FAIL;
  if (!item) return E_POINTER;
  *item = nullptr;
  return com::Guard([&] {
    xml::Node pack = NextChild();
    if (!pack) return S_FALSE;
    const auto info = MakeBound<VrnPackInfo>(std::move(pack), binding_.file());
    return info->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(item));
  });
}

STDMETHODIMP VrnPackList::CreatePack(IVrnPackInfo** pack) {
  if (!binding_.bound()) return E_FAIL;
  if (!pack) return E_POINTER;
  *pack = nullptr;
  return com::Guard([&] {
    xml::Node element = binding_.node().AppendElement(L"Pack");
    if (!element) return S_FALSE;
    binding_.KeepChange();
    return MakeBound<VrnPackInfo>(std::move(element), binding_.file()).CopyTo(pack);
  });
}

STDMETHODIMP VrnPackList::SetListVer(BSTR version) {
  if (!binding_.bound()) return E_FAIL;
  return com::Guard([&] {
    binding_.node().SetAttribute(L"ver", com::BstrView(version));
    return binding_.SaveChange();
  });
}

STDMETHODIMP VrnPackList::GetListVer(BSTR* version) {
  if (!binding_.bound()) return E_FAIL;
  return com::Guard(
      [&] { return com::ReturnBstr(AttributeText(binding_.node(), L"ver"), version); });
}

}  // namespace ovix::verlon
