#pragma once

#include "verlon/history_binding.h"

namespace ovix::verlon {

// The update-check request: a `config` document listing products and the packs of their current
// pack lists. Callwire turns it into bytes on its worker thread.
class VrnUpdateProtocol : public com::Object<IVrnRPCParamData, IVrnUpdateProtocol> {
 public:
  HRESULT FinalConstruct();

  STDMETHODIMP FormatToStream(IStream** stream) override;
  STDMETHODIMP AddProduct(IVrnProductInfo* product) override;

 private:
  xml::Document document_;
  xml::Node product_list_;
};

// The request's text: a declaration, a comment holding the length of the rest of the text in
// UTF-16 characters as ten digits in brackets, then the document. Empty on failure.
std::wstring RequestText(const xml::Document& document);

}  // namespace ovix::verlon
