#pragma once

#include "verlon/history_enumerator.h"

namespace ovix::verlon {

// A `Packlist` element with its `ver`. As an enumerator it hands out its packs in order.
class VrnPackList : public HistoryEnumerator<IVrnPackEnum, IVrnPackList> {
 public:
  STDMETHODIMP MoveNext(IUnknown** item) override;
  STDMETHODIMP CreatePack(IVrnPackInfo** pack) override;
  STDMETHODIMP SetListVer(BSTR version) override;
  STDMETHODIMP GetListVer(BSTR* version) override;
};

}  // namespace ovix::verlon
