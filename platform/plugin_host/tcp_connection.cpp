#include "platform/plugin_host/tcp_connection.h"

#include <ws2tcpip.h>

#include <winternl.h>

#include <algorithm>
#include <string>

namespace ovix::plugin_host {
namespace {

// A data answer of a transfer and the next one's start, or many small messages.
constexpr size_t kReadAhead = 64 * 1024;
void Prepare(SOCKET s) {
  const BOOL on = TRUE;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
}

// Whether a send with a record of its own returns at once on this socket rather than waiting for
// its end: only on one made for overlapped I/O.
bool IsOverlapped(SOCKET s) {
  // Mode flags of a handle whose calls wait for their end.
  constexpr ULONG kSynchronous = 0x10 | 0x20;
  IO_STATUS_BLOCK status = {};
  ULONG mode = 0;
  return s != INVALID_SOCKET &&
         NT_SUCCESS(NtQueryInformationFile(reinterpret_cast<HANDLE>(s), &status, &mode, sizeof mode,
                                           FileModeInformation)) &&
         (mode & kSynchronous) == 0;
}

SOCKET ConnectTo(const std::string& host, uint16_t port, DWORD& error) {
  addrinfo hints = {.ai_family = AF_INET, .ai_socktype = SOCK_STREAM, .ai_protocol = IPPROTO_TCP};
  addrinfo* found = nullptr;
  if (const int failure = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found)) {
    error = static_cast<DWORD>(failure);
    return INVALID_SOCKET;
  }
  const sockaddr_in address = *reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  freeaddrinfo(found);
  const SOCKET s = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                              WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) {
    error = static_cast<DWORD>(WSAGetLastError());
    return INVALID_SOCKET;
  }
  if (connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    error = static_cast<DWORD>(WSAGetLastError());
    closesocket(s);
    return INVALID_SOCKET;
  }
  Prepare(s);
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

TcpConnection::State::State(SOCKET s) : socket(s), overlapped(IsOverlapped(s)) {
  sending.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

TcpConnection::State::~State() {
  // A send whose waiting job was dropped with the queue still owns its record and bytes until the
  // system is done with them.
  if (send_pending) {
    CancelIoEx(reinterpret_cast<HANDLE>(socket.load()), &sending);
    DWORD moved = 0;
    DWORD flags = 0;
    WSAGetOverlappedResult(socket, &sending, &moved, TRUE, &flags);
  }
  if (socket != INVALID_SOCKET) closesocket(socket);
  if (sending.hEvent) CloseHandle(sending.hEvent);
}

void TcpConnection::State::ServeReads() {
  while (!reads.empty() && (ahead_size() > 0 || ended || reads.front().transfer.bytes.empty())) {
    WaitingRead read = std::move(reads.front());
    reads.pop_front();
    base::Bytes& bytes = read.transfer.bytes;
    const size_t count = std::min(bytes.size(), ahead_size());
    // The end reaches a read only once the bytes before it are taken.
    const DWORD error = count == 0 && !bytes.empty() ? end_error : ERROR_SUCCESS;
    std::copy_n(ahead.begin() + static_cast<ptrdiff_t>(ahead_begin), count, bytes.begin());
    ahead_begin += count;
    bytes.resize(count);
    read.operation->Finish(read.transfer.generation, error, static_cast<DWORD>(count),
                           std::move(bytes));
  }
  if (ahead_begin == ahead.size()) {
    ahead.clear();
    ahead_begin = 0;
  }
}

void TcpConnection::Receive(const std::shared_ptr<State>& state) {
  const SOCKET s = state->socket;
  base::Bytes scratch(kReadAhead);
  for (;;) {
    size_t room = 0;
    {
      std::unique_lock hold(state->lock);
      state->drained.Wait(hold, [&] { return state->closed || state->ahead_size() < kReadAhead; });
      if (!state->closed) room = kReadAhead - state->ahead_size();
    }
    // Close ends the receive: it shuts the socket down, which ends one that starts later, and
    // cancels one that waits.
    const int got =
        room ? recv(s, reinterpret_cast<char*>(scratch.data()), static_cast<int>(room), 0) : 0;
    const DWORD error = got < 0 ? static_cast<DWORD>(WSAGetLastError()) : ERROR_SUCCESS;
    const std::lock_guard hold(state->lock);
    if (got > 0) {
      state->ahead.insert(state->ahead.end(), scratch.begin(), scratch.begin() + got);
    } else {
      state->ended = true;
      state->end_error = error;
    }
    state->ServeReads();
    if (got <= 0) return;
  }
}

TcpConnection::TcpConnection(SOCKET socket) : state_(std::make_shared<State>(socket)) {
  StartWinsock();
  if (socket == INVALID_SOCKET) return;
  Prepare(socket);
  StartReader();
}

TcpConnection::~TcpConnection() {
  Close();
  // The reader ends by itself once the close reaches it, and holds nothing of a plug-in then. The
  // lock keeps a connect that completes meanwhile from starting one under this call.
  const std::lock_guard hold(state_->lock);
  reader_.StopWithin({});
}

void TcpConnection::StartReader() {
  const std::lock_guard hold(state_->lock);
  reader_.Start([state = state_](const base::StopToken&) { Receive(state); });
}

STDMETHODIMP TcpConnection::Connect(IAsynIoOperation* operation, tagSTRING host, USHORT port,
                                    ULONG) {
  IoOperation* const own = IoOperation::From(operation);
  if (!own || (!host.str && host.len != 0)) return E_INVALIDARG;
  return com::Guard([&] {
    {
      const std::lock_guard hold(state_->lock);
      if (state_->closed || state_->socket != INVALID_SOCKET || state_->connecting)
        return E_UNEXPECTED;
    }
    std::optional<IoTransfer> transfer = own->Begin();
    if (!transfer) return E_PENDING;
    {
      const std::lock_guard hold(state_->lock);
      state_->connecting = true;
      state_->ended = false;
    }
    // The queue ends before the reader is joined, so its job may start the reader.
    queue_.Push([this, state = state_, done = com::Ptr<IoOperation>(own),
                 name = std::string(host.str ? host.str : "", host.len), port,
                 generation = transfer->generation] {
      DWORD error = ERROR_SUCCESS;
      const SOCKET s = state->closed ? INVALID_SOCKET : ConnectTo(name, port, error);
      if (s == INVALID_SOCKET && error == ERROR_SUCCESS) error = WSAECONNABORTED;
      {
        const std::lock_guard hold(state->lock);
        state->connecting = false;
        if (s != INVALID_SOCKET) {
          state->socket = s;
          state->overlapped = IsOverlapped(s);
          // A close that came while connecting shuts the new socket down as well.
          if (state->closed) shutdown(s, SD_BOTH);
        } else {
          // Reads started meanwhile fail as on a connection that never was.
          state->ended = true;
          state->end_error = WSAENOTCONN;
          state->ServeReads();
        }
      }
      if (s != INVALID_SOCKET) StartReader();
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

void TcpConnection::StartRead(IoOperation& operation, IoTransfer transfer) {
  const std::lock_guard hold(state_->lock);
  // Each completion goes through the frame thread's queue, after this call, even when the bytes
  // are here already; and under the lock, so that the reads complete in their order.
  if (state_->socket == INVALID_SOCKET && !state_->connecting)
    return operation.Finish(transfer.generation, WSAENOTCONN, 0);
  const bool full = state_->ahead_size() >= kReadAhead;
  state_->reads.push_back({com::Ptr<IoOperation>(&operation), std::move(transfer)});
  state_->ServeReads();
  if (full && state_->ahead_size() < kReadAhead) state_->drained.NotifyOne();
}

void TcpConnection::StartWrite(IoOperation& operation, IoTransfer transfer) {
  if (TryWriteAtOnce(operation, transfer)) return;
  {
    const std::lock_guard hold(state_->lock);
    ++state_->writes_queued;
  }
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
    {
      const std::lock_guard hold(state->lock);
      --state->writes_queued;
    }
    done->Finish(transfer.generation, error, static_cast<DWORD>(moved));
  });
}

bool TcpConnection::TryWriteAtOnce(IoOperation& operation, IoTransfer& transfer) {
  const std::lock_guard hold(state_->lock);
  const SOCKET s = state_->socket;
  if (s == INVALID_SOCKET || !state_->overlapped || !state_->sending.hEvent || state_->closed ||
      state_->connecting || state_->writes_queued != 0 || transfer.bytes.size() > ULONG_MAX)
    return false;
  WSABUF buffer = {static_cast<ULONG>(transfer.bytes.size()),
                   reinterpret_cast<char*>(transfer.bytes.data())};
  const HANDLE event = state_->sending.hEvent;
  state_->sending = {};
  state_->sending.hEvent = event;
  DWORD sent = 0;
  if (WSASend(s, &buffer, 1, &sent, 0, &state_->sending, nullptr) == 0) {
    // A send that completes at once has taken every byte.
    operation.Finish(transfer.generation, ERROR_SUCCESS, sent);
    return true;
  }
  const DWORD error = static_cast<DWORD>(WSAGetLastError());
  if (error != WSA_IO_PENDING) {
    operation.Finish(transfer.generation, error, 0);
    return true;
  }
  // The system goes on sending from these bytes: moving them keeps them where they are.
  state_->sending_bytes = std::move(transfer.bytes);
  state_->send_pending = true;
  ++state_->writes_queued;
  queue_.Push([state = state_, done = com::Ptr<IoOperation>(&operation),
               generation = transfer.generation] { WaitForSend(state, *done, generation); });
  return true;
}

void TcpConnection::WaitForSend(const std::shared_ptr<State>& state, IoOperation& done,
                                uint64_t generation) {
  DWORD moved = 0;
  DWORD flags = 0;
  const DWORD error = WSAGetOverlappedResult(state->socket, &state->sending, &moved, TRUE, &flags)
                          ? ERROR_SUCCESS
                          : static_cast<DWORD>(WSAGetLastError());
  {
    const std::lock_guard hold(state->lock);
    state->send_pending = false;
    state->sending_bytes.clear();
    --state->writes_queued;
  }
  done.Finish(generation, error, moved);
}

STDMETHODIMP TcpConnection::Close() {
  const std::lock_guard hold(state_->lock);
  if (state_->closed.exchange(true)) return S_OK;
  const SOCKET s = state_->socket;
  // The shutdown fails every later receive and send at once; the cancels end those that wait, a
  // send on a peer that never reads among them, so that destruction never waits on the peer.
  if (s != INVALID_SOCKET) shutdown(s, SD_BOTH);
  if (reader_.thread()) CancelSynchronousIo(reader_.thread());
  if (state_->send_pending) CancelIoEx(reinterpret_cast<HANDLE>(s), &state_->sending);
  queue_.CancelRunning();
  // The waiting reads end now, as at the peer's close, so that no thread of the connection holds
  // an operation of a plug-in once it is closed.
  state_->ahead.clear();
  state_->ahead_begin = 0;
  state_->ended = true;
  state_->end_error = ERROR_SUCCESS;
  state_->ServeReads();
  state_->drained.NotifyAll();
  return S_OK;
}

}  // namespace ovix::plugin_host
