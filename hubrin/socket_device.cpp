#include "hubrin/socket_device.h"

#include <ws2tcpip.h>

#include <chrono>
#include <optional>

#include "hubrin/data_center_thread.h"
#include "hubrin/io_exception.h"
#include "hubrin/log_wrapper.h"

namespace ovix::hubrin {
namespace {

constexpr DWORD kConnectPollPeriod = 50;

// Waits for a non-blocking connect to finish. The system's own time-out ends a connect to a hub
// that never answers; a stop request of the data center shortens the wait to a grace period, so
// that an unreachable hub cannot hold up the disconnection. The error, or 0 on success.
int AwaitConnect(SOCKET socket) {
  const HANDLE stop = CDataCenterThread::Existing()->stop_event();
  std::optional<std::chrono::steady_clock::time_point> deadline;
  for (;;) {
    fd_set writable = {.fd_count = 1, .fd_array = {socket}};
    fd_set failed = {.fd_count = 1, .fd_array = {socket}};
    timeval period = {.tv_usec = kConnectPollPeriod * 1000};
    const int ready = select(0, nullptr, &writable, &failed, &period);
    if (ready == SOCKET_ERROR) return WSAGetLastError();
    if (failed.fd_count) {
      int error = 0;
      int size = sizeof error;
      getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size);
      return error ? error : WSAECONNREFUSED;
    }
    if (writable.fd_count) return 0;
    if (!deadline && WaitForSingleObject(stop, 0) == WAIT_OBJECT_0) {
      deadline =
          std::chrono::steady_clock::now() + std::chrono::milliseconds(kConnectGraceAfterStop);
    }
    if (deadline && std::chrono::steady_clock::now() >= *deadline) return WSAETIMEDOUT;
  }
}

}  // namespace

void CAsynSocketDevice::Connect(const std::string& host, uint16_t port,
                                CAsynIOOperation* operation) {
  if (socket_ == INVALID_SOCKET) {
    socket_ = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                         WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (socket_ == INVALID_SOCKET) {
      throw io_exception("create socket object error", WSAGetLastError());
    }
  }
  operation->overlapped = {};
  operation->error_code = 0;
  operation->bytes = 0;
  operation->handle = reinterpret_cast<HANDLE>(socket_);
  operation->type = OP_CONNECT;
  DoConnect(host, port, operation);
}

void CAsynSocketDevice::DoConnect(const std::string& host, uint16_t port,
                                  CAsynIOOperation* operation) {
  Log(kLogInfo, "[INFO]CAsynSocketDevice::DoConnect, host is %s, port is %d", host,
      static_cast<int>(port));
  in_addr address{};
  address.s_addr = inet_addr(host.c_str());
  // An empty host is no address and is not looked up either.
  if (host.empty() || address.s_addr == INADDR_NONE) {
    const hostent* found = host.empty() ? nullptr : gethostbyname(host.c_str());
    if (!found || found->h_addrtype != AF_INET || !found->h_addr_list[0]) {
      Log(kLogError,
          "[ERROR]CAsynSocketDevice::DoConnect, host %s cant get, so return, connection fail",
          host);
      throw io_exception("gethostbyname error");
    }
    address = *reinterpret_cast<const in_addr*>(found->h_addr_list[0]);
  }

  u_long non_blocking = 1;
  if (ioctlsocket(socket_, FIONBIO, &non_blocking) != 0) {
    throw io_exception("ioctlsocket socket object error", WSAGetLastError());
  }
  if (const HANDLE port_handle = GetCompPort()) {
    static_cast<void>(port_handle);
    if (const char* text = inet_ntoa(address)) {
      Log(kLogInfo, "Connect Addr is %s", text);
    } else {
      Log(kLogInfo, "Connect Addr error %08x", static_cast<unsigned>(GetLastError()));
    }
    sockaddr_in target = {.sin_family = AF_INET, .sin_port = htons(port), .sin_addr = address};
    int error = 0;
    if (WSAConnect(socket_, reinterpret_cast<const sockaddr*>(&target), sizeof target, nullptr,
                   nullptr, nullptr, nullptr) != 0) {
      error = WSAGetLastError();
      if (error == WSAEWOULDBLOCK) error = AwaitConnect(socket_);
    }
    if (error) {
      DebugOutput("dc::connect fail");
      throw io_exception("WSAConnect socket object error", error);
    }
    operation->simulated = true;
    PostOperation(operation);
    DebugOutput("dc::connect ok");
  }
  associate_to_manager(socket_);
}

void CAsynSocketDevice::Send(CAsynIOOperation* operation, size_t length, size_t offset) {
  if (!GetCompPort()) return;
  WSABUF piece = {.len = static_cast<ULONG>(length),
                  .buf = reinterpret_cast<char*>(operation->buffer.data() + offset)};
  operation->overlapped = {};
  operation->handle = reinterpret_cast<HANDLE>(socket_);
  operation->simulated = false;
  operation->type = OP_SEND;
  operation->pending = true;
  DWORD sent = 0;
  if (WSASend(socket_, &piece, 1, &sent, 0,
              reinterpret_cast<WSAOVERLAPPED*>(&operation->overlapped), nullptr) != 0) {
    const int error = WSAGetLastError();
    // Only a send under way will complete; WSAEWOULDBLOCK leaves nothing to wait for.
    if (error != WSA_IO_PENDING) {
      operation->pending = false;
      operation->error_code = static_cast<DWORD>(error);
      throw io_exception("Send error!", error);
    }
  }
}

void CAsynSocketDevice::Close() {
  if (socket_ == INVALID_SOCKET) return;
  shutdown(socket_, SD_BOTH);
  closesocket(socket_);
  socket_ = INVALID_SOCKET;
}

}  // namespace ovix::hubrin
