#include "common/com/connection_point.h"

#include <algorithm>

#include "common/com/object.h"

namespace ovix::com {
namespace {

IConnectionPoint* HandOut(Ptr<IConnectionPoint> point) {
  return point.Detach();
}

CONNECTDATA HandOut(ConnectionPoint::Sink sink) {
  return {sink.events.Detach(), sink.cookie};
}

template <class Interface, class Item>
class Enumerator : public Object<Interface> {
 public:
  explicit Enumerator(std::vector<Item> items, size_t next = 0)
      : items_(std::move(items)), next_(next) {}

  STDMETHODIMP Next(ULONG count, decltype(HandOut(Item{}))* out, ULONG* fetched) override {
    if (!out || (!fetched && count != 1)) return E_POINTER;
    ULONG done = 0;
    while (done < count && next_ < items_.size()) out[done++] = HandOut(items_[next_++]);
    if (fetched) *fetched = done;
    return done == count ? S_OK : S_FALSE;
  }

  STDMETHODIMP Skip(ULONG count) override {
    const size_t skipped = std::min<size_t>(count, items_.size() - next_);
    next_ += skipped;
    return skipped == count ? S_OK : S_FALSE;
  }

  STDMETHODIMP Reset() override {
    next_ = 0;
    return S_OK;
  }

  STDMETHODIMP Clone(Interface** out) override {
    return Guard([&] { return Make<Enumerator>(items_, next_).CopyTo(out); });
  }

 private:
  std::vector<Item> items_;
  size_t next_;
};

}  // namespace

std::vector<ConnectionPoint::Sink> ConnectionPoint::sinks() const {
  const std::lock_guard lock(mutex_);
  return sinks_;
}

STDMETHODIMP ConnectionPoint::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid != IID_IUnknown && iid != IID_IConnectionPoint) return E_NOINTERFACE;
  return Ptr<IConnectionPoint>(this).CopyTo(out);
}

STDMETHODIMP ConnectionPoint::GetConnectionInterface(IID* iid) {
  if (!iid) return E_POINTER;
  *iid = iid_;
  return S_OK;
}

STDMETHODIMP ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** out) {
  return Ptr(container_).CopyTo(out);
}

STDMETHODIMP ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
  if (!sink || !cookie) return E_POINTER;
  *cookie = 0;
  Ptr<IUnknown> events;
  if (FAILED(sink->QueryInterface(iid_, events.put_void()))) return CONNECT_E_CANNOTCONNECT;
  const HRESULT added = Guard([&] {
    const std::lock_guard lock(mutex_);
    sinks_.push_back({++last_cookie_, std::move(events)});
    *cookie = last_cookie_;
    return S_OK;
  });
  if (FAILED(added) || !on_advise_) return added;
  const HRESULT handled = on_advise_(*cookie);
  if (FAILED(handled)) {
    Unadvise(*cookie);
    *cookie = 0;
  }
  return handled;
}

STDMETHODIMP ConnectionPoint::Unadvise(DWORD cookie) {
  // Declared before the lock: the sink's last release may call back into this point.
  Ptr<IUnknown> removed;
  const std::lock_guard lock(mutex_);
  const auto sink = std::ranges::find(sinks_, cookie, &Sink::cookie);
  if (sink == sinks_.end()) return CONNECT_E_NOCONNECTION;
  removed = std::move(sink->events);
  sinks_.erase(sink);
  return S_OK;
}

void ConnectionPoint::Disconnect() {
  CoDisconnectObject(this, 0);
  // Released after the lock, as in `Unadvise`.
  std::vector<Sink> removed;
  const std::lock_guard lock(mutex_);
  removed.swap(sinks_);
}

STDMETHODIMP ConnectionPoint::EnumConnections(IEnumConnections** out) {
  return Guard([&] { return Make<Enumerator<IEnumConnections, Sink>>(sinks()).CopyTo(out); });
}

HRESULT EnumerateConnectionPoints(std::vector<Ptr<IConnectionPoint>> points,
                                  IEnumConnectionPoints** out) {
  using Points = Enumerator<IEnumConnectionPoints, Ptr<IConnectionPoint>>;
  return Guard([&] { return Make<Points>(std::move(points)).CopyTo(out); });
}

HRESULT Connection::Advise(IUnknown* source, REFIID events, IUnknown* sink) {
  Unadvise();
  const auto container = Query<IConnectionPointContainer>(source);
  if (!container) return E_NOINTERFACE;
  Ptr<IConnectionPoint> point;
  HRESULT result = container->FindConnectionPoint(events, point.put());
  if (SUCCEEDED(result)) result = point->Advise(sink, &cookie_);
  if (SUCCEEDED(result)) point_ = std::move(point);
  return result;
}

void Connection::Unadvise() {
  if (const Ptr<IConnectionPoint> point = std::move(point_)) point->Unadvise(cookie_);
}

}  // namespace ovix::com
