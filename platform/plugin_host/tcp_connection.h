#pragma once

#include <winsock2.h>

#include <atomic>
#include <deque>
#include <memory>

#include "common/base/bytes.h"
#include "common/base/lock.h"
#include "common/base/worker.h"
#include "common/com/object.h"
#include "common/interfaces/engine_plugin.h"
#include "platform/plugin_host/io_operation.h"
#include "platform/plugin_host/io_queue.h"

namespace ovix::plugin_host {

// Once for the process's life: connections may outlive any one service.
void StartWinsock();

// The host's TCP connection, made new for a connect or around a socket that was accepted; it also
// serves as the transfer layer's peer stream. Once the socket is connected a reader thread of its
// own receives whatever arrives, up to a read-ahead buffer's size, so that a read of bytes that are
// here already completes through the frame thread's queue alone, and one that waits completes as
// soon as they come. A write that the socket takes whole at once is sent on the caller's thread;
// one that would wait, or that follows a write still under way, and every connect run on a second
// thread. Every completion comes on the frame thread, after the call that started it.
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
  struct WaitingRead {
    com::Ptr<IoOperation> operation;
    IoTransfer transfer;
  };

  // Shared with the threads. Close shuts the socket down at once and cancels the reader's receive
  // and the writer's send; the socket itself goes with the last of them. The lock guards everything
  // below it, and the reader's start and end.
  struct State {
    explicit State(SOCKET s);
    ~State();
    size_t ahead_size() const { return ahead.size() - ahead_begin; }
    // Completes the waiting reads that the bytes here or the stream's end can serve, oldest first.
    void ServeReads();

    std::atomic<SOCKET> socket;
    std::atomic<bool> closed{false};
    base::Lock lock;
    // The reader waits on it while the buffer is full.
    base::ConditionVariable drained;
    // What arrived and no read has taken yet, in `ahead` from `ahead_begin` on.
    base::Bytes ahead;
    size_t ahead_begin = 0;
    // A connect is under way; the reader starts after it.
    bool connecting = false;
    // The stream has ended, with the receive's error or 0 for the peer's close.
    bool ended = false;
    DWORD end_error = ERROR_SUCCESS;
    std::deque<WaitingRead> reads;
    // Writes handed to the queue and not yet done; a write is tried at once only when there are
    // none, so that the stream keeps the writes' order.
    size_t writes_queued = 0;
    // The one overlapped send that the socket had not taken whole when it was started: its record
    // and bytes stay here until it is over, which the queue's job waits for and the state's end
    // makes sure of.
    OVERLAPPED sending = {};
    base::Bytes sending_bytes;
    bool send_pending = false;
    // The socket was made for overlapped I/O, so that a send started with a record never waits.
    bool overlapped = false;
  };

  static void Receive(const std::shared_ptr<State>& state);
  void StartReader();
  void StartRead(IoOperation& operation, IoTransfer transfer);
  void StartWrite(IoOperation& operation, IoTransfer transfer);
  // Sends on this thread when the socket takes the bytes whole without waiting; true when the
  // write has been handled, completed or handed to the queue to wait for its end.
  bool TryWriteAtOnce(IoOperation& operation, IoTransfer& transfer);
  static void WaitForSend(const std::shared_ptr<State>& state, IoOperation& done,
                          uint64_t generation);
  HRESULT Start(IAsynIoOperation* operation, bool write);

  const std::shared_ptr<State> state_;
  // Started by a connect on the queue's thread; one started while the connection goes is waited for
  // after the queue, and ends at once since the connection is closed.
  base::Worker reader_;
  IoQueue queue_;
};

}  // namespace ovix::plugin_host
