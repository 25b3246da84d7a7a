/*
 * Hosts the control in a real window and records the events it fires, so that a test can drive it
 * through its interface and then check what was heard. The constructor builds frame, host, control
 * and event connection in that order, each step needing the one before. OpenAndWait empties the
 * recorder, opens, then waits until Invoke has stored an event that ends the open. The destructor
 * cuts the connection before it releases the player and destroys the window.
 */
#include "platform/tembrox/tests/player_control.h"

#include <ocidl.h>

#include <stdexcept>

#include "common/ui/control_host.h"
#include "tests/support/wait.h"

namespace ovix::tembrox::test {

STDMETHODIMP EventRecorder::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* parameters, VARIANT*,
                                   EXCEPINFO*, UINT*) {
  HeardEvent event{id, {}};
  // DISPPARAMS holds the arguments last to first, so counting down restores source order: with
  // cArgs 2 it reads rgvarg[1], then rgvarg[0]. Testing before the decrement lets the unsigned
  // index stop at zero.
  for (UINT i = parameters->cArgs; i-- > 0;) event.arguments.push_back(parameters->rgvarg[i].lVal);
  events.push_back(std::move(event));
  // Once set, this stays set: OpenAndWait clears the events but not this flag, so one check covers
  // every open so far.
  heard_inside_call = heard_inside_call || inside_call;
  return S_OK;
}

int EventRecorder::Count(DISPID id) const {
  return static_cast<int>(std::count_if(events.begin(), events.end(),
                                        [&](const auto& event) { return event.id == id; }));
}

// The pointer leads into the events vector, so it holds only until the next event is stored or the
// list is cleared.
const HeardEvent* EventRecorder::Last(DISPID id) const {
  for (auto event = events.rbegin(); event != events.rend(); ++event) {
    if (event->id == id) return &*event;
  }
  return nullptr;
}

HostedPlayer::HostedPlayer() : events_(com::Make<EventRecorder>()) {
  if (!ui::AtlAxWinInit()) throw std::runtime_error("No control host class.");
  frame_ = CreateWindowExW(0, L"STATIC", L"Player", WS_POPUP | WS_VISIBLE, 20, 20, 400, 300,
                           nullptr, nullptr, nullptr, nullptr);
  host_ = CreateWindowExW(WS_EX_TOOLWINDOW, ui::kControlHostClass, L"Tembrox.OVIX",
                          WS_CHILD | WS_VISIBLE, 0, 0, 400, 300, frame_, nullptr, nullptr, nullptr);
  com::Ptr<IUnknown> control;
  if (!host_ || FAILED(ui::AtlAxGetControl(host_, control.put())))
    throw std::runtime_error("The control is not hosted.");
  player_ = control.As<IOvix4>();
  const auto container = control.As<IConnectionPointContainer>();
  if (!player_ || !container ||
      FAILED(container->FindConnectionPoint(DIID__IOvixEvents, point_.put())) ||
      FAILED(point_->Advise(events_->identity(), &cookie_)))
    throw std::runtime_error("The control has no events.");
  player_->SetPlayerId(1);
}

HostedPlayer::~HostedPlayer() {
  if (point_) point_->Unadvise(cookie_);
  player_.reset();
  DestroyWindow(frame_);
}

bool HostedPlayer::OpenAndWait(const std::wstring& url) {
  events_->events.clear();
  const BSTR text = SysAllocString(url.c_str());
  LONG accepted = 0;
  events_->inside_call = true;
  player_->Open(text, 1, 0, &accepted);
  events_->inside_call = false;
  SysFreeString(text);
  if (!accepted) return false;
  return ovix::test::WaitUntil([&] {
    return events_->Count(kMediaOpened) || events_->Count(kPlayError) || events_->Count(kMissCodec);
  });
}

LONG HostedPlayer::Call(HRESULT (STDMETHODCALLTYPE IOvix4::*method)(LONG*)) const {
  // The HRESULT is dropped; a getter that writes nothing shows up as -1, which differs from a real
  // 0.
  LONG value = -1;
  (player_.get()->*method)(&value);
  return value;
}

}  // namespace ovix::tembrox::test
