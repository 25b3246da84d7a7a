#include "verlon/update_protocol.h"

#include "common/base/format.h"
#include "common/base/text.h"
#include "common/com/bstr.h"

namespace ovix::verlon {

std::wstring RequestText(const xml::Document& document) {
  const std::vector<xml::Node> children = document.Children();
  if (children.empty()) return {};
  const int length = static_cast<int>(document.markup().size());
  const xml::Node comment = document.NewComment(base::Format(L"[%010d]", length));
  const xml::Node first = document.Insert(comment, children.front());
  const xml::Node declaration =
      document.Insert(document.NewProcessingInstruction(L"xml", L"version='1.0'"), first);
  std::wstring text = first && declaration ? document.markup() : std::wstring();
  // Taken out again, so that each call gives the same text.
  declaration.Remove();
  comment.Remove();
  return text;
}

HRESULT VrnUpdateProtocol::FinalConstruct() {
  document_ = xml::Document::Create();
  if (!document_) return E_FAIL;
  const xml::Node config = document_.AppendElement(L"config");
  const xml::Node param = config.AppendElement(L"param");
  config.AppendElement(L"Info");
  product_list_ = config.AppendElement(L"productlist");
  if (!product_list_ || !config.SetAttribute(L"langid", L"0804") ||
      !config.SetAttribute(L"ver", L"1.0") ||
      !param.SetAttribute(L"peerid", L"FFFFFFFFFFFFFFFFF") || !param.SetAttribute(L"type", L"0")) {
    return E_FAIL;
  }
  return S_OK;
}

STDMETHODIMP VrnUpdateProtocol::AddProduct(IVrnProductInfo* product) {
  if (!product) return E_POINTER;
  return com::Guard([&] {
    com::Bstr name;
    com::Bstr version;
    if (const HRESULT read = ReadNameAndVersion(product, name, version); FAILED(read)) return read;
    const xml::Node element = product_list_.AppendElement(L"product");
    if (!element || !element.SetAttribute(L"name", name.view()) ||
        !element.SetAttribute(L"version", version.view())) {
      element.Remove();
      return E_FAIL;
    }
    com::Ptr<IVrnPackEnum> packs;
    if (product->GetPackEnum(packs.put()) != S_OK || !packs) return S_OK;
    // The enumerator is shared by everyone who asks the product, so it may stand anywhere.
    packs->Reset();
    com::Ptr<IUnknown> item;
    while (packs->MoveNext(item.put()) == S_OK) {
      const auto pack = item.As<IVrnPackInfo>();
      com::Bstr id;
      if (pack && SUCCEEDED(pack->GetPackID(id.put()))) {
        element.AppendElement(L"packet").SetAttribute(L"packid", id.view());
      }
    }
    return S_OK;
  });
}

STDMETHODIMP VrnUpdateProtocol::FormatToStream(IStream** stream) {
  if (!stream) return E_POINTER;
  *stream = nullptr;
  return com::Guard([&] {
    // The receiver frees the memory itself after sending it.
    com::Ptr<IStream> made;
    HRESULT result = CreateStreamOnHGlobal(nullptr, FALSE, made.put());
    if (FAILED(result)) return result;
    HGLOBAL memory = nullptr;
    GetHGlobalFromStream(made.get(), &memory);
    const base::ScopeExit free_memory([&] {
      if (made) {
        made.reset();
        GlobalFree(memory);
      }
    });
    const std::wstring text = RequestText(document_);
    if (text.empty()) return E_FAIL;
    const std::string bytes = base::ToNarrow(text, CP_THREAD_ACP);
    result = made->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr);
    if (FAILED(result)) return result;
    *stream = made.Detach();
    return S_OK;
  });
}

}  // namespace ovix::verlon
