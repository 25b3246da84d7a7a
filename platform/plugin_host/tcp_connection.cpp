#include "platform/plugin_host/tcp_connection.h"

#include <ws2tcpip.h>

#include <string>

#include "platform/plugin_host/io_operation.h"

namespace ovix::plugin_host {
namespace {

SOCKET ConnectTo(const std::string& host, uint16_t port, DWORD& error) {
  addrinfo hints = {.ai_family = AF_INET, .ai_socktype = SOCK_STREAM, .ai_protocol = IPPROTO_TCP};
  addrinfo* found = nullptr;
  if (const int failure = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found)) {
    error = static_cast<DWORD>(failure);
    return INVALID_SOCKET;
  }
  const sockaddr_in address = *reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  freeaddrinfo(found);
  const SOCKET s =
      WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) {
    error = static_cast<DWORD>(WSAGetLastError());
    return INVALID_SOCKET;
  }
  if (connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    error = static_cast<DWORD>(WSAGetLastError());
    closesocket(s);
    return INVALID_SOCKET;
  }
  const BOOL on = TRUE;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
  return s;
}

}  // namespace

void StartWinsock() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  (void)started;
}

TcpConnection::State::~State() {
  if (socket != INVALID_SOCKET) closesocket(socket);
}

TcpConnection::TcpConnection(SOCKET socket) : state_(std::make_shared<State>(socket)) {
  StartWinsock();
}

TcpConnection::~TcpConnection() {
  Close();
}

STDMETHODIMP TcpConnection::Connect(IAsynIoOperation* operation, tagSTRING host, USHORT port,
                                    ULONG) {
  IoOperation* const own = IoOperation::From(operation);
  if (!own || (!host.str && host.len != 0)) return E_INVALIDARG;
  return com::Guard([&] {
    if (state_->closed || state_->socket != INVALID_SOCKET) return E_UNEXPECTED;
    std::optional<IoTransfer> transfer = own->Begin();
    if (!transfer) return E_PENDING;
    queue_.Push([state = state_, done = com::Ptr<IoOperation>(own),
                 name = std::string(host.str ? host.str : "", host.len), port,
                 generation = transfer->generation] {
      DWORD error = ERROR_SUCCESS;
      const SOCKET s = state->closed ? INVALID_SOCKET : ConnectTo(name, port, error);
      if (s == INVALID_SOCKET && error == ERROR_SUCCESS) error = WSAECONNABORTED;
      if (s != INVALID_SOCKET) {
        state->socket = s;
        // A close that came while connecting shuts the new socket down as well.
        if (state->closed) shutdown(s, SD_BOTH);
      }
      done->Finish(generation, error, 0);
    });
    return S_OK;
  });
}

STDMETHODIMP TcpConnection::Read(IAsynIoOperation* operation) {
  return Start(operation, Kind::kRead);
}

STDMETHODIMP TcpConnection::Write(IAsynIoOperation* operation) {
  return Start(operation, Kind::kWrite);
}

HRESULT TcpConnection::Start(IAsynIoOperation* operation, Kind kind) {
  IoOperation* const own = IoOperation::From(operation);
  if (!own) return E_INVALIDARG;
  return com::Guard([&] {
    if (state_->closed) return E_HANDLE;
    std::optional<IoTransfer> transfer = own->Begin();
    if (!transfer) return E_PENDING;
    queue_.Push([state = state_, done = com::Ptr<IoOperation>(own), kind,
                 transfer = std::move(*transfer)]() mutable {
      const SOCKET s = state->socket;
      DWORD error = ERROR_SUCCESS;
      size_t moved = 0;
      if (s == INVALID_SOCKET || state->closed) {
        error = WSAENOTCONN;
      } else if (kind == Kind::kRead) {
        const int got = recv(s, reinterpret_cast<char*>(transfer.bytes.data()),
                             static_cast<int>(transfer.bytes.size()), 0);
        if (got < 0)
          error = static_cast<DWORD>(WSAGetLastError());
        else
          moved = static_cast<size_t>(got);
        transfer.bytes.resize(moved);
      } else {
        while (moved < transfer.bytes.size()) {
          const int sent = send(s, reinterpret_cast<const char*>(transfer.bytes.data() + moved),
                                static_cast<int>(transfer.bytes.size() - moved), 0);
          if (sent <= 0) {
            error = static_cast<DWORD>(WSAGetLastError());
            if (error == 0) error = WSAECONNRESET;
            break;
          }
          moved += static_cast<size_t>(sent);
        }
        transfer.bytes.clear();
      }
      done->Finish(transfer.generation, error, static_cast<DWORD>(moved),
                   std::move(transfer.bytes));
    });
    return S_OK;
  });
}

STDMETHODIMP TcpConnection::Close() {
  if (!state_->closed.exchange(true)) {
    const SOCKET s = state_->socket;
    if (s != INVALID_SOCKET) shutdown(s, SD_BOTH);
  }
  return S_OK;
}

}  // namespace ovix::plugin_host
