#include "player/playback/player_events.h"

namespace ovix::player {

int PlayerEventSink::ArgumentCount(DISPID id) {
  switch (id) {
    case kPlayerMessage:
      return 4;
    case kBuffering:
    case kMissCodec:
      return 2;
    case kRender:
      return 3;
    case kMediaOpened:
    case kAcquireLicense:
    case kClearStatus:
    case kPlayError:
    case kPlayStarted:
      return 1;
    default:
      return 0;
  }
}

STDMETHODIMP PlayerEventSink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* parameters,
                                     VARIANT*, EXCEPINFO*, UINT*) {
  if (!target_ || !parameters) return S_OK;
  const int count = ArgumentCount(id);
  if (count == 0 || parameters->cArgs != UINT(count)) return S_OK;
  // Dispatch arguments come last first.
  LONG arguments[4] = {};
  for (int i = 0; i < count; ++i) {
    VARIANT value;
    VariantInit(&value);
    if (SUCCEEDED(VariantChangeType(&value, &parameters->rgvarg[count - 1 - i], 0, VT_I4)))
      arguments[i] = value.lVal;
  }
  target_->OnPlayerEvent(id, arguments, count);
  return S_OK;
}

}  // namespace ovix::player
