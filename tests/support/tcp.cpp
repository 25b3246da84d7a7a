#include "tests/support/tcp.h"

#include <winsock2.h>

#include <stdexcept>

#include "tests/support/wait.h"

namespace ovix::test {
namespace {

SOCKET NewSocket() {
  [[maybe_unused]] static const int started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data);
  }();
  return WSASocketW(AF_INET, SOCK_STREAM, 0, nullptr, 0,
                    WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
}

sockaddr_in Loopback(uint16_t port) {
  sockaddr_in address = {.sin_family = AF_INET, .sin_port = htons(port)};
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

enum class Ready { kToRead, kToWrite };

// Waits a moment only, so that the caller can look at its stop flag.
bool Poll(SOCKET socket, Ready ready) {
  fd_set sockets = {.fd_count = 1, .fd_array = {socket}};
  timeval moment = {.tv_usec = 50'000};
  return select(0, ready == Ready::kToRead ? &sockets : nullptr,
                ready == Ready::kToWrite ? &sockets : nullptr, nullptr, &moment) != 0;
}

}  // namespace

std::unique_ptr<TcpConnection> TcpConnection::Connect(uint16_t port) {
  const SOCKET socket = NewSocket();
  const sockaddr_in address = Loopback(port);
  const int result = connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  auto connection = std::make_unique<TcpConnection>(socket);
  return result == 0 ? std::move(connection) : nullptr;
}

TcpConnection::TcpConnection(uintptr_t socket) : socket_(socket) {
  u_long on = 1;
  ioctlsocket(socket_, FIONBIO, &on);
  setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
}

TcpConnection::~TcpConnection() {
  closesocket(socket_);
}

bool TcpConnection::Send(std::string_view bytes) {
  constexpr size_t kLargestSend = 256 * 1024;
  while (!bytes.empty() && !interrupted_) {
    const int sent =
        send(socket_, bytes.data(), static_cast<int>(std::min(bytes.size(), kLargestSend)), 0);
    if (sent > 0) {
      bytes.remove_prefix(sent);
    } else if (WSAGetLastError() == WSAEWOULDBLOCK) {
      Poll(socket_, Ready::kToWrite);
    } else {
      break;
    }
  }
  return bytes.empty();
}

std::string TcpConnection::Receive(size_t most) {
  std::string bytes(most, '\0');
  while (!interrupted_) {
    const int received = recv(socket_, bytes.data(), static_cast<int>(most), 0);
    if (received > 0) return bytes.erase(received);
    if (received == 0 || WSAGetLastError() != WSAEWOULDBLOCK) break;
    Poll(socket_, Ready::kToRead);
  }
  return {};
}

std::string TcpConnection::ReceiveExactly(size_t count) {
  std::string bytes;
  while (bytes.size() < count) {
    const std::string piece = Receive(std::min<size_t>(count - bytes.size(), 64 * 1024));
    if (piece.empty()) break;
    bytes += piece;
  }
  return bytes;
}

std::string TcpConnection::ReceiveUntilClosed() {
  return ReceiveExactly(SIZE_MAX);
}

void TcpConnection::ResetOnClose() {
  const linger abort = {.l_onoff = 1, .l_linger = 0};
  setsockopt(socket_, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort), sizeof abort);
}

TcpServer::TcpServer(std::function<void(TcpConnection&)> serve)
    : serve_(std::move(serve)), listener_(NewSocket()) {
  sockaddr_in address = Loopback(0);
  int size = sizeof address;
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      listen(listener_, SOMAXCONN) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    throw std::runtime_error("cannot listen on the loopback address");
  }
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { AcceptConnections(); });
}

TcpServer::~TcpServer() {
  stopping_ = true;
  acceptor_.join();
  closesocket(listener_);
  for (const auto& weak : connections_) {
    if (const auto connection = weak.lock()) connection->Interrupt();
  }
  for (std::thread& thread : threads_) thread.join();
}

void TcpServer::AcceptConnections() {
  while (!stopping_) {
    if (!Poll(listener_, Ready::kToRead)) continue;
    const SOCKET socket = accept(listener_, nullptr, nullptr);
    if (socket == INVALID_SOCKET) continue;
    auto connection = std::make_shared<TcpConnection>(socket);
    connections_.push_back(connection);
    threads_.emplace_back([this, connection = std::move(connection)] { serve_(*connection); });
  }
}

RecordingServer::RecordingServer()
    : server_([this](TcpConnection& connection) {
        std::string bytes = connection.ReceiveUntilClosed();
        const std::scoped_lock lock(lock_);
        received_.push_back(std::move(bytes));
      }) {}

std::vector<std::string> RecordingServer::received() const {
  const std::scoped_lock lock(lock_);
  return received_;
}

std::vector<std::string> RecordingServer::WaitForReceived(size_t count) const {
  (void)WaitUntil([&] { return received().size() >= count; });
  return received();
}

uint16_t ClosedPort() {
  // Below the range that listeners are given, so no other test can come to use it.
  constexpr uint16_t kUnassignedPort = 4;
  return kUnassignedPort;
}

SilentListener::SilentListener() : listener_(NewSocket()) {
  sockaddr_in address = Loopback(0);
  int size = sizeof address;
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      listen(listener_, 1) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    throw std::runtime_error("cannot listen on the loopback address");
  }
  port_ = ntohs(address.sin_port);
  // Connects until one is left unanswered: from then on the queue is full.
  constexpr int kMostQueued = 64;
  for (int i = 0; i < kMostQueued; ++i) {
    const SOCKET socket = NewSocket();
    u_long on = 1;
    ioctlsocket(socket, FIONBIO, &on);
    // A non-blocking connect answers at once; the select below tells how it went.
    static_cast<void>(connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address));
    fd_set writable = {.fd_count = 1, .fd_array = {socket}};
    // Long enough that a busy machine answering late is not taken for a full queue.
    timeval moment = {.tv_sec = 2};
    if (select(0, nullptr, &writable, nullptr, &moment) != 1) {
      closesocket(socket);
      return;
    }
    queued_.push_back(socket);
  }
  throw std::runtime_error("the listener's queue does not fill");
}

SilentListener::~SilentListener() {
  for (const uintptr_t socket : queued_) closesocket(socket);
  closesocket(listener_);
}

}  // namespace ovix::test
