#pragma once

#include "verlon/history_enumerator.h"

namespace ovix::verlon {

// A `SubProducts` element. Each `Module` names a sub-product and its history file; the enumerator
// loads that file and hands out its product when the two agree on name and version.
class VrnProductEnum : public HistoryEnumerator<IVrnProductEnum> {
 public:
  STDMETHODIMP MoveNext(IUnknown** item) override;
};

}  // namespace ovix::verlon
