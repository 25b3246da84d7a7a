#include "platform/plugin_host/tcp_connection.h"

#include <ws2tcpip.h>

#include <algorithm>
#include <string>

namespace ovix::plugin_host {
namespace {

// A data answer of a transfer and the next one's start, or many small messages.
constexpr size_t kReadAhead = 64 * 1024;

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
  return Start(operation, false);
}

STDMETHODIMP TcpConnection::Write(IAsynIoOperation* operation) {
  return Start(operation, true);
}

HRESULT TcpConnection::Start(IAsynIoOperation* operation, bool write) {
  IoOperation* const own = IoOperation::From(operation);
  if (!own) return E_INVALIDARG;
  return com::Guard([&] {
    if (state_->closed) return E_HANDLE;
    std::optional<IoTransfer> transfer = own->Begin();
    if (!transfer) return E_PENDING;
    if (write)
      StartWrite(*own, std::move(*transfer));
    else
      StartRead(*own, std::move(*transfer));
    return S_OK;
  });
}

size_t TcpConnection::State::TakeAhead(base::Bytes& into) {
  const size_t count = std::min(into.size(), ahead_end - ahead_begin);
  std::copy_n(ahead.begin() + static_cast<ptrdiff_t>(ahead_begin), count, into.begin());
  ahead_begin += count;
  into.resize(count);
  return count;
}

void TcpConnection::StartRead(IoOperation& operation, IoTransfer transfer) {
  {
    const std::lock_guard hold(state_->lock);
    if (state_->queued_reads == 0 && state_->ahead_begin < state_->ahead_end) {
      const size_t moved = state_->TakeAhead(transfer.bytes);
      // Completed by the frame thread's queue, after this call.
      return operation.Finish(transfer.generation, ERROR_SUCCESS, static_cast<DWORD>(moved),
                              std::move(transfer.bytes));
    }
    ++state_->queued_reads;
  }
  queue_.Push([state = state_, done = com::Ptr<IoOperation>(&operation),
               transfer = std::move(transfer)]() mutable {
    DWORD error = ERROR_SUCCESS;
    size_t moved = 0;
    std::unique_lock hold(state->lock);
    // An earlier read of the queue may have brought this one's bytes too.
    if (state->ahead_begin == state->ahead_end && !transfer.bytes.empty()) {
      hold.unlock();
      const SOCKET s = state->socket;
      if (s == INVALID_SOCKET || state->closed) {
        error = WSAENOTCONN;
      } else {
        const size_t room = std::max(kReadAhead, transfer.bytes.size());
        if (state->ahead.size() < room) state->ahead.resize(room);
        const int got =
            recv(s, reinterpret_cast<char*>(state->ahead.data()), static_cast<int>(room), 0);
        if (got < 0) error = static_cast<DWORD>(WSAGetLastError());
        hold.lock();
        state->ahead_begin = 0;
        state->ahead_end = got < 0 ? 0 : static_cast<size_t>(got);
      }
      if (!hold) hold.lock();
    }
    moved = error == ERROR_SUCCESS ? state->TakeAhead(transfer.bytes) : 0;
    transfer.bytes.resize(moved);
    --state->queued_reads;
    hold.unlock();
    done->Finish(transfer.generation, error, static_cast<DWORD>(moved), std::move(transfer.bytes));
  });
}

void TcpConnection::StartWrite(IoOperation& operation, IoTransfer transfer) {
  queue_.Push([state = state_, done = com::Ptr<IoOperation>(&operation),
               transfer = std::move(transfer)]() mutable {
    const SOCKET s = state->socket;
    DWORD error = ERROR_SUCCESS;
    size_t moved = 0;
    if (s == INVALID_SOCKET || state->closed) error = WSAENOTCONN;
    while (error == ERROR_SUCCESS && moved < transfer.bytes.size()) {
      const int sent = send(s, reinterpret_cast<const char*>(transfer.bytes.data() + moved),
                            static_cast<int>(transfer.bytes.size() - moved), 0);
      if (sent <= 0) {
        error = static_cast<DWORD>(WSAGetLastError());
        if (error == 0) error = WSAECONNRESET;
        break;
      }
      moved += static_cast<size_t>(sent);
    }
    done->Finish(transfer.generation, error, static_cast<DWORD>(moved));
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
