#include "platform/plugin_host/tcp_link.h"

#include <ws2tcpip.h>

namespace ovix::plugin_host {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::seconds kConnectTimeout{15};
constexpr long kSliceMicroseconds = 50'000;

HRESULT LastSocketError() {
  const int error = WSAGetLastError();
  return HRESULT_FROM_WIN32(error ? error : WSAECONNABORTED);
}

enum class Ready { kToRead, kToWrite };

// S_OK when ready, S_FALSE when not yet, an error when the socket failed.
HRESULT Poll(SOCKET socket, Ready ready) {
  fd_set sockets = {.fd_count = 1, .fd_array = {socket}};
  fd_set failed = sockets;
  timeval slice = {.tv_usec = kSliceMicroseconds};
  const int result = select(0, ready == Ready::kToRead ? &sockets : nullptr,
                            ready == Ready::kToWrite ? &sockets : nullptr, &failed, &slice);
  if (result < 0) return LastSocketError();
  if (result == 0) return S_FALSE;
  if (failed.fd_count) {
    int error = 0;
    int size = sizeof error;
    getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size);
    return HRESULT_FROM_WIN32(error ? error : WSAECONNREFUSED);
  }
  return S_OK;
}

}  // namespace

HRESULT TcpLink::Connect(const std::string& host, uint16_t port, const base::StopToken& stop) {
  Close();
  addrinfo hints = {.ai_family = AF_INET, .ai_socktype = SOCK_STREAM, .ai_protocol = IPPROTO_TCP};
  addrinfo* found = nullptr;
  if (const int error = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found)) {
    return HRESULT_FROM_WIN32(error);
  }
  const auto address = *reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  freeaddrinfo(found);

  socket_ = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (socket_ == INVALID_SOCKET) return LastSocketError();
  u_long on = 1;
  ioctlsocket(socket_, FIONBIO, &on);
  setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
  if (connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
      WSAGetLastError() != WSAEWOULDBLOCK) {
    const HRESULT error = LastSocketError();
    Close();
    return error;
  }
  const auto deadline = Clock::now() + kConnectTimeout;
  for (;;) {
    const HRESULT ready = Poll(socket_, Ready::kToWrite);
    if (ready == S_OK) return S_OK;
    if (FAILED(ready) || stop.stop_requested() || Clock::now() > deadline) {
      Close();
      return FAILED(ready) ? ready : HRESULT_FROM_WIN32(WSAETIMEDOUT);
    }
  }
}

HRESULT TcpLink::SendAll(base::ByteSpan bytes, const base::StopToken& stop) {
  while (!bytes.empty()) {
    if (stop.stop_requested()) return E_ABORT;
    const int sent = send(socket_, reinterpret_cast<const char*>(bytes.data()),
                          static_cast<int>(std::min<size_t>(bytes.size(), 1 << 20)), 0);
    if (sent > 0) {
      bytes = bytes.subspan(sent);
      continue;
    }
    if (WSAGetLastError() != WSAEWOULDBLOCK) return LastSocketError();
    if (const HRESULT ready = Poll(socket_, Ready::kToWrite); FAILED(ready)) return ready;
  }
  return S_OK;
}

HRESULT TcpLink::ReceiveExactly(size_t count, base::Bytes& out, std::chrono::milliseconds timeout,
                                const base::StopToken& stop) {
  out.resize(count);
  size_t done = 0;
  const auto deadline = Clock::now() + timeout;
  while (done < count) {
    if (stop.stop_requested()) return E_ABORT;
    if (Clock::now() > deadline) return HRESULT_FROM_WIN32(WSAETIMEDOUT);
    const int received = recv(socket_, reinterpret_cast<char*>(out.data() + done),
                              static_cast<int>(std::min<size_t>(count - done, 1 << 20)), 0);
    if (received > 0) {
      done += received;
      continue;
    }
    // An orderly close before the answer is whole is a failure like any other.
    if (received == 0) return HRESULT_FROM_WIN32(WSAECONNRESET);
    if (WSAGetLastError() != WSAEWOULDBLOCK) return LastSocketError();
    if (const HRESULT ready = Poll(socket_, Ready::kToRead); FAILED(ready)) return ready;
  }
  return S_OK;
}

void TcpLink::Close() {
  if (socket_ == INVALID_SOCKET) return;
  closesocket(socket_);
  socket_ = INVALID_SOCKET;
}

}  // namespace ovix::plugin_host
