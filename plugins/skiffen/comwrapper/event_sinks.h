#pragma once

#include "common/com/object.h"
#include "common/interfaces/engine_plugin.h"

// The COM sinks through which the host calls Skiffen back. Each forwards to an owner of Skiffen's
// own. The host may hold a sink longer than its owner lives, so an owner disconnects its sink when
// it goes, and a disconnected sink forwards nothing.
namespace ovix::skiffen {

class asyn_io_operation;
class asyn_message_receiver;
class asyn_timer_receiver;

class AsynIoOperationEvents : public com::Object<IAsynIoOperationEvents> {
 public:
  void set_owner(asyn_io_operation* owner);
  void disconnect() { owner_ = nullptr; }
  STDMETHODIMP OnComplete(IAsynIoOperation* operation) override;

 private:
  asyn_io_operation* owner_ = nullptr;
};

class AsynMessageEvents : public com::Object<IAsynMessageEvents> {
 public:
  void set_owner(asyn_message_receiver* owner);
  void disconnect() { owner_ = nullptr; }
  STDMETHODIMP OnMessage(ULONG id, ULONG_PTR param1, ULONG_PTR param2) override;
  STDMETHODIMP OnSecondMessage(ULONG id, ULONG_PTR param1, ULONG_PTR param2) override;

 private:
  asyn_message_receiver* owner_ = nullptr;
};

class AsynTimerEvents : public com::Object<IAsynTimerEvents> {
 public:
  void set_owner(asyn_timer_receiver* owner);
  void disconnect() { owner_ = nullptr; }
  STDMETHODIMP OnTimer(ULONG id) override;

 private:
  asyn_timer_receiver* owner_ = nullptr;
};

// Hears the host's service events and does nothing with them.
class DownloadLibEvents : public com::Object<IDownloadLibEvents> {
 public:
  STDMETHODIMP OnServiceAdded(REFIID, IUnknown*) override { return S_FALSE; }
  STDMETHODIMP OnServiceRemoved(REFIID, IUnknown*) override { return S_FALSE; }
  STDMETHODIMP OnHostEventA() override { return S_OK; }
  STDMETHODIMP OnHostEventB() override { return S_OK; }
};

}  // namespace ovix::skiffen
