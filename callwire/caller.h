#pragma once

#include <winsock2.h>

#include <memory>

#include "common/base/worker.h"
#include "common/com/ptr.h"
#include "common/interfaces/callwire.h"

namespace ovix::callwire {

// The thread messages of a caller's worker.
inline constexpr UINT WM_RPC_CONNECT = WM_USER + 2;
inline constexpr UINT WM_RPC_REQUEST = WM_USER + 3;
inline constexpr UINT WM_RPC_ERROR = WM_USER + 14;
inline constexpr UINT WM_RPC_QUIT = WM_USER + 17;

// `FatalError` when the socket has heard nothing for a minute since the worker started, and again
// after every further minute.
inline constexpr int kQuietSocket = 258;

// Where a caller's worker reports, on the worker thread. Nothing is reported once the worker's stop
// has been requested, so the receiver may be destroyed from inside a report.
class CallerEvents {
 public:
  virtual void Received(IStream* chunk, ULONG cookie) = 0;
  virtual void Failed(int code) = 0;

 protected:
  ~CallerEvents() = default;
};

struct CallerState;

// One advised caller: a TCP socket and the worker thread that connects it, sends the requests in
// the order they came and delivers each chunk that arrives. The methods belong to the owner; they
// only hand work to the worker.
class Caller {
 public:
  Caller(ULONG cookie, CallerEvents& events);
  Caller(const Caller&) = delete;
  Caller& operator=(const Caller&) = delete;
  // Stops the worker and waits for it, except on the worker itself, which then runs out on its own.
  ~Caller();

  // Makes the socket and starts the worker, whose queue exists once this returns.
  HRESULT Start();

  void Connect(const sockaddr_in& address);
  // The request is held until the worker has made it into bytes.
  void Call(com::Ptr<IVrnRPCParamData> request);
  // Closes the socket for good and reports `code`.
  void Fail(int code);

  void RequestStop() { worker_.RequestStop(); }
  void Stop() { worker_.Stop(); }

 private:
  void Post(UINT message, LPARAM parameter = 0) const;

  // Shared with the worker, so that a worker left to run out still has what it uses.
  std::shared_ptr<CallerState> state_;
  base::Worker worker_;
};

}  // namespace ovix::callwire
