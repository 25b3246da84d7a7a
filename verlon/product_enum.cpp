#include "verlon/product_enum.h"

#include "verlon/product_info.h"

namespace ovix::verlon {

STDMETHODIMP VrnProductEnum::MoveNext(IUnknown** item) {
  if (!binding_.bound()) return E_FAIL;
  if (!item) return E_POINTER;
  *item = nullptr;
  return com::Guard([&] {
    const xml::Node module = NextChild();
    if (!module) return S_FALSE;
    auto file = HistoryFile::Load(module.text(), L"Main");
    if (!file) return E_FAIL;
    xml::Node root = file->root();
    // A module that its history file doesn't confirm is skipped, and the next call goes on.
    if (AttributeText(root, L"ProductName") != AttributeText(module, L"name") ||
        AttributeText(root, L"ver") != AttributeText(module, L"ver")) {
      return S_FALSE;
    }
    const auto product = MakeBound<VrnProductInfo>(std::move(root), std::move(file));
    return product->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(item));
  });
}

}  // namespace ovix::verlon
