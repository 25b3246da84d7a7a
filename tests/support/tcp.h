#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// Blocking TCP on the loopback address, for playing the outside world.
namespace ovix::test {

class TcpConnection {
 public:
  // Null when nobody listens.
  static std::unique_ptr<TcpConnection> Connect(uint16_t port);

  explicit TcpConnection(uintptr_t socket);
  TcpConnection(const TcpConnection&) = delete;
  TcpConnection& operator=(const TcpConnection&) = delete;
  ~TcpConnection();

  bool Send(std::string_view bytes);

  // What arrives next; empty once the peer has closed or `Interrupt` was called.
  std::string Receive(size_t most = 64 * 1024);
  // Shorter only if the connection ends first.
  std::string ReceiveExactly(size_t count);
  std::string ReceiveUntilClosed();

  // The peer will see a reset instead of an orderly end.
  void ResetOnClose();

  // The overlapped socket, for a test that drives it itself.
  uintptr_t socket() const { return socket_; }

  // From any thread: ends every wait on this connection, now and later.
  void Interrupt() { interrupted_ = true; }
  bool interrupted() const { return interrupted_; }

 private:
  uintptr_t socket_;
  std::atomic<bool> interrupted_ = false;
};

// Runs `serve` on a thread of its own for each connection and closes the connection when it
// returns.
class TcpServer {
 public:
  explicit TcpServer(std::function<void(TcpConnection&)> serve);
  ~TcpServer();

  uint16_t port() const { return port_; }

 private:
  void AcceptConnections();

  std::function<void(TcpConnection&)> serve_;
  uintptr_t listener_;
  uint16_t port_;
  std::atomic<bool> stopping_ = false;
  // Both belong to the accepting thread until it is joined.
  std::vector<std::weak_ptr<TcpConnection>> connections_;
  std::vector<std::thread> threads_;
  std::thread acceptor_;
};

// A listener that keeps what each connection sent, once the peer has closed it.
class RecordingServer {
 public:
  RecordingServer();

  uint16_t port() const { return server_.port(); }

  std::vector<std::string> received() const;
  // At least `count` of them, unless the deadline came first.
  std::vector<std::string> WaitForReceived(size_t count) const;

 private:
  mutable std::mutex lock_;
  std::vector<std::string> received_;
  TcpServer server_;
};

// A port on which nobody listens.
uint16_t ClosedPort();

// A listener that never accepts and whose queue is full, so that a connect to it goes unanswered,
// as one to an unreachable host does, until the connecting side gives up.
class SilentListener {
 public:
  SilentListener();
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;
  ~SilentListener();

  uint16_t port() const { return port_; }

 private:
  uintptr_t listener_;
  uint16_t port_;
  // The connections that fill the queue.
  std::vector<uintptr_t> queued_;
};

}  // namespace ovix::test
