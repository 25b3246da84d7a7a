#pragma once

#include <string>

#include "hubrin/asyn_io.h"

namespace ovix::hubrin {

class CAsynIODevice {
 public:
  virtual ~CAsynIODevice() = default;
  virtual void Read(CAsynIOOperation* operation, size_t length, size_t offset) = 0;
  virtual void Send(CAsynIOOperation* operation, size_t length, size_t offset) = 0;
  virtual SOCKET GetHandle() const = 0;
  virtual void Close() = 0;
};

// One TCP connection at a time, made anew after each `Close`. Everything here runs on the
// data-center thread, and failures are thrown as `io_exception`.
class CAsynSocketDevice : public CAsynIODevice {
 public:
  ~CAsynSocketDevice() override { Close(); }

  // Connects and then posts the operation as the `OP_CONNECT` completion. The socket is
  // non-blocking and tied to the port afterwards.
  void Connect(const std::string& host, uint16_t port, CAsynIOOperation* operation);

  // This device only writes.
  void Read(CAsynIOOperation*, size_t, size_t) override {}
  // Starts an overlapped send of the operation's buffer from `offset`.
  void Send(CAsynIOOperation* operation, size_t length, size_t offset) override;
  SOCKET GetHandle() const override { return socket_; }
  void Close() override;

 private:
  void DoConnect(const std::string& host, uint16_t port, CAsynIOOperation* operation);

  SOCKET socket_ = INVALID_SOCKET;
};

// How long a connect may go on once the data center has been asked to stop.
inline constexpr DWORD kConnectGraceAfterStop = 2000;

}  // namespace ovix::hubrin
