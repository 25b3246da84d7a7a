#pragma once

#include "verlon/history_binding.h"

namespace ovix::verlon {

// A `Pack` element: its `id` and its labelled values, each label a child element.
class VrnPackInfo : public com::Object<IVrnPackInfo, IVrnHistoryNode> {
 public:
  void Bind(xml::Node node, std::shared_ptr<HistoryFile> file) {
    binding_.Bind(std::move(node), std::move(file));
  }

  STDMETHODIMP SetPackInfo(BSTR label, VARIANT value) override;
  STDMETHODIMP SetPackID(BSTR id) override;
  STDMETHODIMP GetPackInfo(BSTR label, VARIANT* value) override;
  STDMETHODIMP GetPackID(BSTR* id) override;
  STDMETHODIMP BindNode(IUnknown* node, BSTR history_path) override {
    return binding_.BindFromClient(node, history_path);
  }

 private:
  HistoryBinding binding_;
};

}  // namespace ovix::verlon
