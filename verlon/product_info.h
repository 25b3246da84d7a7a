#pragma once

#include <map>

#include "verlon/history_binding.h"

namespace ovix::verlon {

class VrnPackList;
class VrnProductEnum;

// The root element of a history file: the product's name and version, its properties, its
// sub-products and its pack lists.
class VrnProductInfo : public com::Object<IVrnProductInfo, IVrnHistoryNode> {
 public:
  VrnProductInfo();
  ~VrnProductInfo() override;

  void Bind(xml::Node node, std::shared_ptr<HistoryFile> file);

  STDMETHODIMP GetVersion(BSTR* version) override;
  STDMETHODIMP SetVersion(BSTR version) override;
  STDMETHODIMP GetName(BSTR* name) override;
  STDMETHODIMP SetName(BSTR name) override;
  STDMETHODIMP SetProperty(BSTR name, VARIANT value, LONG temporary) override;
  STDMETHODIMP GetProperty(BSTR name, VARIANT* value) override;
  STDMETHODIMP CreatePackList(IVrnPackList** list) override;
  STDMETHODIMP CreateProduct(BSTR history_path, IVrnProductInfo** product) override;
  STDMETHODIMP SetCurrentPackList(IVrnPackList* list) override;
  STDMETHODIMP InsertSubProduct(IVrnProductInfo* product, LONG correct) override;
  STDMETHODIMP GetSubProductEnum(IVrnProductEnum** products) override;
  STDMETHODIMP GetPackEnum(IVrnPackEnum** packs) override;
  STDMETHODIMP BindNode(IUnknown* node, BSTR history_path) override;

 private:
  HRESULT SaveVersion(std::wstring_view version);

  HistoryBinding binding_;
  std::wstring version_;
  // Shared by every caller, position included. The pack enumerator is the list of the version at
  // the first call, and stays that list when the version changes: clients hold it and share its
  // place.
  com::Ptr<VrnProductEnum> sub_products_;
  com::Ptr<VrnPackList> packs_;
  std::map<std::wstring, std::wstring, std::less<>> temporary_;
};

}  // namespace ovix::verlon
