#pragma once

#include <windows.h>

#include "common/com/object.h"
#include "common/interfaces/tembrox.h"

namespace ovix::player {

// The controls' event ids.
enum PlayerEvent : DISPID {
  kPlayerMessage = 1,
  kMediaOpened = 2,
  kAcquireLicense = 3,
  kClearStatus = 4,
  kBuffering = 6,
  kPlayError = 7,
  kPlayStarted = 8,
  kMissCodec = 9,
  kRender = 10,
};

// The `PlayerId` each control is given, and that its events carry first.
inline constexpr LONG kMainPlayerId = 1;
inline constexpr LONG kAdvertPlayerId = 2;

// Who hears the events: the arguments in the order of their declaration, the first always the id
// of the player that sent it.
class PlayerEventTarget {
 public:
  virtual void OnPlayerEvent(DISPID id, const LONG* arguments, int count) = 0;

 protected:
  ~PlayerEventTarget() = default;
};

// The controls' events, handed to the application on the UI thread where they arrive. An event
// that is unknown, or comes with another count of arguments than its own, is dropped.
class PlayerEventSink : public com::Object<com::Chain<_IOvixEvents, IDispatch>> {
 public:
  explicit PlayerEventSink(PlayerEventTarget& target) : target_(&target) {}
  void Detach() { target_ = nullptr; }

  // Each event's count of arguments; 0 for an id that is not an event.
  static int ArgumentCount(DISPID id);

  STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* parameters, VARIANT*, EXCEPINFO*,
                      UINT*) override;

 private:
  PlayerEventTarget* target_;
};

}  // namespace ovix::player
