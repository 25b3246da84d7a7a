#include "verlon/product_info.h"

#include "common/com/bstr.h"
#include "common/com/variant.h"
#include "verlon/pack_list.h"
#include "verlon/product_enum.h"

namespace ovix::verlon {
namespace {

constexpr wchar_t kTempPath[] = L"TempPath";

}  // namespace

VrnProductInfo::VrnProductInfo() = default;
VrnProductInfo::~VrnProductInfo() = default;

void VrnProductInfo::Bind(xml::Node node, std::shared_ptr<HistoryFile> file) {
  binding_.Bind(std::move(node), std::move(file));
  sub_products_.reset();
  packs_.reset();
  version_ = AttributeText(binding_.node(), L"ver");
}

STDMETHODIMP VrnProductInfo::BindNode(IUnknown* node, BSTR history_path) {
  const HRESULT result = binding_.BindFromClient(node, history_path);
  if (SUCCEEDED(result)) Bind(binding_.node(), binding_.file());
  return result;
}

HRESULT VrnProductInfo::SaveVersion(std::wstring_view version) {
  binding_.node().SetAttribute(L"ver", version);
  version_ = version;
  return binding_.SaveChange();
}

STDMETHODIMP VrnProductInfo::GetVersion(BSTR* version) {
  if (!binding_.bound()) return E_FAIL;
  return com::Guard([&] {
    version_ = AttributeText(binding_.node(), L"ver");
    return com::ReturnBstr(version_, version);
  });
}

STDMETHODIMP VrnProductInfo::SetVersion(BSTR version) {
  if (!binding_.bound()) return E_FAIL;
  return com::Guard([&] { return SaveVersion(com::BstrView(version)); });
}

STDMETHODIMP VrnProductInfo::GetName(BSTR* name) {
  if (!binding_.bound()) return E_FAIL;
  return com::Guard(
      [&] { return com::ReturnBstr(AttributeText(binding_.node(), L"ProductName"), name); });
}

STDMETHODIMP VrnProductInfo::SetName(BSTR name) {
  if (!binding_.bound()) return E_FAIL;
  return com::Guard([&] {
    binding_.node().SetAttribute(L"ProductName", com::BstrView(name));
    return binding_.SaveChange();
  });
}

STDMETHODIMP VrnProductInfo::SetProperty(BSTR name, VARIANT value, LONG temporary) {
  if (!binding_.bound()) return E_FAIL;
  return com::Guard([&] {
    const std::wstring_view text = com::TextOf(value).value_or(L"");
    if (temporary) {
      temporary_.insert_or_assign(std::wstring(com::BstrView(name)), std::wstring(text));
    } else {
      // Every call adds an element; a name that cannot be one is refused.
      const xml::Node element = binding_.node().AppendElement(com::BstrView(name));
      if (!element) return E_INVALIDARG;
      element.SetText(text);
    }
    return binding_.SaveChange();
  });
}

STDMETHODIMP VrnProductInfo::GetProperty(BSTR name, VARIANT* value) {
  if (!binding_.bound()) return E_FAIL;
  if (!value) return E_POINTER;
  return com::Guard([&] {
    if (const auto found = temporary_.find(com::BstrView(name)); found != temporary_.end()) {
      *value = com::Variant::Text(found->second).Detach();
      return S_OK;
    }
    const xml::Node element = binding_.node().Element(com::BstrView(name));
    if (!element) return S_FALSE;
    *value = com::Variant::Text(element.text()).Detach();
    return S_OK;
  });
}

STDMETHODIMP VrnProductInfo::CreatePackList(IVrnPackList** list) {
  if (!binding_.bound()) return E_FAIL;
  if (!list) return E_POINTER;
  *list = nullptr;
  return com::Guard([&] {
    xml::Node element = FindOrAppendChild(binding_.node(), L"Packlists").AppendElement(L"Packlist");
    if (!element) return S_FALSE;
    binding_.KeepChange();
    return MakeBound<VrnPackList>(std::move(element), binding_.file()).CopyTo(list);
  });
}

STDMETHODIMP VrnProductInfo::CreateProduct(BSTR history_path, IVrnProductInfo** product) {
  if (!binding_.bound()) return E_FAIL;
  if (!product) return E_POINTER;
  *product = nullptr;
  return com::Guard([&] {
    const std::wstring path(com::BstrView(history_path));
    auto file = HistoryFile::Load(path, L"Main");
    if (!file) return E_FAIL;
    xml::Node root = file->root();
    const auto made = MakeBound<VrnProductInfo>(std::move(root), std::move(file));
    // Remembers where the sub-product lives for `InsertSubProduct`, and creates its file.
    com::Bstr name(kTempPath);
    const HRESULT saved = made->SetProperty(name.get(), com::Variant::Text(path).get(), 1);
    return FAILED(saved) ? saved : made.CopyTo(product);
  });
}

STDMETHODIMP VrnProductInfo::SetCurrentPackList(IVrnPackList* list) {
  if (!binding_.bound()) return E_FAIL;
  if (!list) return E_POINTER;
  return com::Guard([&] {
    com::Bstr version;
    const HRESULT read = list->GetListVer(version.put());
    return FAILED(read) ? read : SaveVersion(version.view());
  });
}

STDMETHODIMP VrnProductInfo::InsertSubProduct(IVrnProductInfo* product, LONG correct) {
  if (!binding_.bound()) return E_FAIL;
  if (!product) return E_POINTER;
  return com::Guard([&] {
    com::Bstr name;
    com::Bstr version;
    if (const HRESULT read = ReadNameAndVersion(product, name, version); FAILED(read)) return read;
    com::Variant path_value;
    com::Bstr temp_path(kTempPath);
    const bool has_path = product->GetProperty(temp_path.get(), path_value.put()) == S_OK;
    const std::optional<std::wstring_view> path = com::TextOf(path_value.get());

    const xml::Node list = FindOrAppendChild(binding_.node(), L"SubProducts");
    if (!list) return S_FALSE;
    xml::Node module = FindChild(list, L"Module", L"name", name.view());
    if (module && !correct) return S_FALSE;
    if (!module) {
      module = AppendChild(list, L"Module", L"name", name.view());
      if (!module) return S_FALSE;
    }
    module.SetAttribute(L"ver", version.view());
    if (has_path && path) module.SetText(*path);
    return binding_.SaveChange();
  });
}

STDMETHODIMP VrnProductInfo::GetSubProductEnum(IVrnProductEnum** products) {
  if (!binding_.bound()) return E_FAIL;
  if (!products) return E_POINTER;
  *products = nullptr;
  return com::Guard([&] {
    if (!sub_products_) {
      // A product without sub-products answers S_OK and hands out no enumerator: its clients
      // tell the two apart by the pointer.
      xml::Node list = binding_.node().Element(L"SubProducts");
      if (!list) return S_OK;
      sub_products_ = MakeBound<VrnProductEnum>(std::move(list), binding_.file());
    }
    return sub_products_.CopyTo(products);
  });
}

STDMETHODIMP VrnProductInfo::GetPackEnum(IVrnPackEnum** packs) {
  if (!binding_.bound()) return E_FAIL;
  if (!packs) return E_POINTER;
  *packs = nullptr;
  return com::Guard([&] {
    if (!packs_) {
      xml::Node list =
          FindChild(binding_.node().Element(L"Packlists"), L"Packlist", L"ver", version_);
      if (!list) return S_FALSE;
      packs_ = MakeBound<VrnPackList>(std::move(list), binding_.file());
    }
    return com::Ptr<IVrnPackEnum>(packs_.get()).CopyTo(packs);
  });
}

}  // namespace ovix::verlon
