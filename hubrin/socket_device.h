#pragma once

#include <string>

#include "hubrin/asyn_io.h"

namespace ovix::hubrin {

// One TCP connection at a time, made anew after each `Close`. Everything here runs on the
// data-center thread, and failures are thrown as `io_exception`. It only writes.
class CAsynSocketDevice {
 public:
  CAsynSocketDevice() = default;
  CAsynSocketDevice(const CAsynSocketDevice&) = delete;
  CAsynSocketDevice& operator=(const CAsynSocketDevice&) = delete;
  ~CAsynSocketDevice() { Close(); }

  // Connects and then posts the operation as the `OP_CONNECT` completion. The socket is
  // non-blocking and tied to the port afterwards.
  void Connect(const std::string& host, uint16_t port, CAsynIOOperation* operation);

  // Starts an overlapped send of the operation's buffer from `offset`.
  void Send(CAsynIOOperation* operation, size_t length, size_t offset);
  void Close();

 private:
  void DoConnect(const std::string& host, uint16_t port, CAsynIOOperation* operation);

  SOCKET socket_ = INVALID_SOCKET;
};

// How long a connect may go on once the data center has been asked to stop.
inline constexpr DWORD kConnectGraceAfterStop = 2000;

}  // namespace ovix::hubrin
