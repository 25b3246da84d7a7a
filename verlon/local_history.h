#pragma once

#include "verlon/history_binding.h"
#include "verlon/product_info.h"

namespace ovix::verlon {

// The main product of history.xml beside this library.
class VrnLocalHistory : public com::Object<IVrnLocalHistory> {
 public:
  // Saves what the newest product's document still holds unsaved, and nothing else: an earlier
  // product may have saved since, and a full save would undo that.
  ~VrnLocalHistory() override;

  STDMETHODIMP GetMainProduct(IVrnProductInfo** product) override;

 private:
  std::shared_ptr<HistoryFile> newest_;
  com::Ptr<VrnProductInfo> last_product_;
};

// history.xml in the folder of this library.
std::wstring HistoryPath();

}  // namespace ovix::verlon
