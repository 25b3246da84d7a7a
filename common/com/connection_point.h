#pragma once

#include <windows.h>

#include <ocidl.h>
#include <olectl.h>

#include <functional>
#include <mutex>
#include <vector>

#include "common/com/ptr.h"

namespace ovix::com {

// The sinks of one event interface. It is a member of its container and shares its lifetime. Any
// thread may use it.
class ConnectionPoint final : public IConnectionPoint {
 public:
  struct Sink {
    DWORD cookie;
    // The event interface, held as its base.
    Ptr<IUnknown> events;
  };

  ConnectionPoint(IConnectionPointContainer* container, REFIID iid)
      : container_(container), iid_(iid) {}

  const IID& iid() const { return iid_; }
  std::vector<Sink> sinks() const;

  // Runs after each sink is added, outside the lock. A failure takes the sink out again and is what
  // `Advise` answers. Set it before the first `Advise`.
  void SetAdviseHandler(std::function<HRESULT(DWORD cookie)> handler) {
    on_advise_ = std::move(handler);
  }

  // Ends the point for other processes and lets every sink go. The point is an object of its own
  // to COM, so a client that dies holding it would otherwise keep its container alive for good.
  // The caller holds a reference to the container: the references dropped here are its.
  void Disconnect();

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return container_->AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return container_->Release(); }
  STDMETHODIMP GetConnectionInterface(IID* iid) override;
  STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** out) override;
  STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override;
  STDMETHODIMP Unadvise(DWORD cookie) override;
  STDMETHODIMP EnumConnections(IEnumConnections** out) override;

 private:
  IConnectionPointContainer* container_;
  IID iid_;
  mutable std::mutex mutex_;
  std::vector<Sink> sinks_;
  DWORD last_cookie_ = 0;
  std::function<HRESULT(DWORD cookie)> on_advise_;
};

HRESULT EnumerateConnectionPoints(std::vector<Ptr<IConnectionPoint>> points,
                                  IEnumConnectionPoints** out);

// An entry of an object's interface list that gives it a connection point for `Events`.
template <class Events>
class EventSource : public IConnectionPointContainer {
 public:
  void* FindInterface(REFIID iid) {
    return iid == IID_IConnectionPointContainer ? static_cast<IConnectionPointContainer*>(this)
                                                : nullptr;
  }

  STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints** out) override {
    return EnumerateConnectionPoints({&point_}, out);
  }

  STDMETHODIMP FindConnectionPoint(REFIID iid, IConnectionPoint** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return iid == point_.iid() ? Ptr<IConnectionPoint>(&point_).CopyTo(out)
                               : CONNECT_E_NOCONNECTION;
  }

  void DisconnectEvents() { point_.Disconnect(); }

  // A snapshot that holds references, so a sink may advise or unadvise from inside an event.
  std::vector<Ptr<Events>> sinks() const {
    std::vector<Ptr<Events>> events;
    for (const auto& sink : point_.sinks())
      events.push_back(static_cast<Events*>(sink.events.get()));
    return events;
  }

 protected:
  ConnectionPoint& connection_point() { return point_; }

 private:
  ConnectionPoint point_{this, __uuidof(Events)};
};

// The client's side: one advised sink, unadvised at the latest on destruction.
class Connection {
 public:
  Connection() = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() { Unadvise(); }

  HRESULT Advise(IUnknown* source, REFIID events, IUnknown* sink);
  void Unadvise();

  explicit operator bool() const { return static_cast<bool>(point_); }

 private:
  Ptr<IConnectionPoint> point_;
  DWORD cookie_ = 0;
};

}  // namespace ovix::com
