#include "player/playback/player_events.h"

#include <algorithm>

#include "player/app/player_app.h"

namespace ovix::player {

STDMETHODIMP PlayerEvents::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* parameters, VARIANT*,
                                  EXCEPINFO*, UINT*) {
  if (!app_ || !parameters) return S_OK;
  LONG arguments[4] = {};
  const int count = std::min<int>(parameters->cArgs, 4);
  for (int i = 0; i < count; ++i) {
    VARIANT value;
    VariantInit(&value);
    if (SUCCEEDED(
            VariantChangeType(&value, &parameters->rgvarg[parameters->cArgs - 1 - i], 0, VT_I4)))
      arguments[i] = value.lVal;
  }
  app_->OnPlayerEvent(id, arguments, count);
  return S_OK;
}

}  // namespace ovix::player
