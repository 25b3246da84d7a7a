#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "common/com/object.h"
#include "common/com/ptr.h"
#include "common/interfaces/tembrox.h"
#include "common/ui/window.h"

namespace ovix::tembrox::test {

// One event as a sink heard it: the dispatch id and the arguments in source order.
struct HeardEvent {
  DISPID id;
  std::vector<LONG> arguments;
};

class EventRecorder : public com::Object<com::Chain<_IOvixEvents, IDispatch>> {
 public:
  STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* parameters, VARIANT*, EXCEPINFO*,
                      UINT*) override;

  // The number of events heard with this id.
  int Count(DISPID id) const;
  const HeardEvent* Last(DISPID id) const;

  std::vector<HeardEvent> events;
  // Set by the test around its own calls: an event heard meanwhile came too early.
  bool inside_call = false;
  bool heard_inside_call = false;
};

// A visible window with a Tembrox hosted in it, as the player holds one.
class HostedPlayer {
 public:
  HostedPlayer();
  ~HostedPlayer();

  IOvix4* operator->() const { return player_.get(); }
  HWND host() const { return host_; }
  EventRecorder& events() const { return *events_; }

  // Opens and waits for the first event that ends the open.
  bool OpenAndWait(const std::wstring& url);
  LONG Call(HRESULT (STDMETHODCALLTYPE IOvix4::*method)(LONG*)) const;

 private:
  HWND frame_ = nullptr;
  HWND host_ = nullptr;
  com::Ptr<IOvix4> player_;
  com::Ptr<EventRecorder> events_;
  com::Ptr<IConnectionPoint> point_;
  DWORD cookie_ = 0;
};

enum : DISPID {
  kPlayerMessage = 1,
  kMediaOpened = 2,
  kBuffering = 6,
  kPlayError = 7,
  kPlayStarted = 8,
  kMissCodec = 9,
};

}  // namespace ovix::tembrox::test
