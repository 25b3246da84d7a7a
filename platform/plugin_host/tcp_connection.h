#pragma once

#include <winsock2.h>

#include <atomic>
#include <memory>

#include "common/base/bytes.h"
#include "common/base/lock.h"
#include "common/com/object.h"
#include "common/interfaces/engine_plugin.h"
#include "platform/plugin_host/io_operation.h"
#include "platform/plugin_host/io_queue.h"

namespace ovix::plugin_host {

// Once for the process's life: connections may outlive any one service.
void StartWinsock();

// The host's TCP connection, made new for a connect or around a socket that was accepted; it also
// serves as the transfer layer's peer stream. Its blocking calls run on its own thread; their
// completions come on the frame thread. A receive takes what has arrived, up to a read-ahead
// buffer's size, so that a peer's small messages are read with one call and a later read that the
// buffer already holds completes without a trip through that thread.
class TcpConnection : public com::Object<IAsynTcpConnection, IP2pConnection> {
 public:
  // Takes the socket, or none for a connection that Connect opens.
  explicit TcpConnection(SOCKET socket = INVALID_SOCKET);
  ~TcpConnection() override;

  STDMETHODIMP Read(IAsynIoOperation* operation) override;
  STDMETHODIMP Write(IAsynIoOperation* operation) override;
  STDMETHODIMP Reserved5() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved6() override { return E_NOTIMPL; }
  STDMETHODIMP Close() override;
  STDMETHODIMP Connect(IAsynIoOperation* operation, tagSTRING host, USHORT port,
                       ULONG flags) override;

 private:
  // Shared with the jobs. Close shuts the socket down at once, which ends a blocked call; the
  // socket itself goes with the last job that uses it.
  struct State {
    explicit State(SOCKET s) : socket(s) {}
    ~State();
    // The bytes that arrived beyond what the reads asked for, served first. While a read is queued
    // they belong to the device's thread, which alone receives into them; otherwise to the frame
    // thread. The lock guards the count and the hand-over.
    size_t TakeAhead(base::Bytes& into);

    std::atomic<SOCKET> socket;
    std::atomic<bool> closed{false};
    base::Lock lock;
    int queued_reads = 0;
    base::Bytes ahead;
    size_t ahead_begin = 0;
    size_t ahead_end = 0;
  };

  void StartRead(IoOperation& operation, IoTransfer transfer);
  void StartWrite(IoOperation& operation, IoTransfer transfer);
  HRESULT Start(IAsynIoOperation* operation, bool write);

  const std::shared_ptr<State> state_;
  IoQueue queue_;
};

}  // namespace ovix::plugin_host
