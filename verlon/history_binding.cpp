#include "verlon/history_binding.h"

#include "common/com/bstr.h"

namespace ovix::verlon {

void HistoryBinding::Bind(xml::Node node, std::shared_ptr<HistoryFile> file) {
  node_ = std::move(node);
  file_ = node_ ? std::move(file) : nullptr;
}

HRESULT HistoryBinding::BindFromClient(IUnknown* node, BSTR history_path) {
  const auto dom_node = com::Query<IXMLDOMNode>(node);
  if (!dom_node) return E_INVALIDARG;
  return com::Guard([&] {
    const xml::Node bound(dom_node);
    auto file = HistoryFile::Adopt(bound, std::wstring(com::BstrView(history_path)));
    if (!file) return E_INVALIDARG;
    Bind(bound, std::move(file));
    return S_OK;
  });
}

HRESULT ReadNameAndVersion(IVrnProductInfo* product, com::Bstr& name, com::Bstr& version) {
  const HRESULT result = product->GetName(name.put());
  return FAILED(result) ? result : product->GetVersion(version.put());
}

std::wstring AttributeText(const xml::Node& element, std::wstring_view name) {
  return element.Attribute(name).value_or(L"");
}

xml::Node FindChild(const xml::Node& parent, std::wstring_view name, std::wstring_view attribute,
                    std::wstring_view value) {
  for (const xml::Node& child : parent.Elements(name)) {
    if (attribute.empty() ? value.empty() : AttributeText(child, attribute) == value) return child;
  }
  return {};
}

xml::Node FindOrAppendChild(const xml::Node& parent, std::wstring_view name) {
  const xml::Node found = parent.Element(name);
  return found ? found : parent.AppendElement(name);
}

xml::Node AppendChild(const xml::Node& parent, std::wstring_view name, std::wstring_view attribute,
                      std::wstring_view value) {
  const xml::Node child = parent.AppendElement(name);
  if (child && !attribute.empty() && !value.empty()) child.SetAttribute(attribute, value);
  return child;
}

}  // namespace ovix::verlon
