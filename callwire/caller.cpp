#include "callwire/caller.h"

#include <chrono>
#include <deque>
#include <mutex>
#include <string>

#include "common/base/handle.h"
#include "common/com/apartment.h"

namespace ovix::callwire {

using Clock = std::chrono::steady_clock;

constexpr UINT kFirstMessage = WM_USER;
constexpr UINT kLastMessage = WM_USER + 1000;
constexpr auto kQuietPeriod = std::chrono::milliseconds(60000);
// One chunk of an answer, as the receivers have always had them.
constexpr int kLargestChunk = 8191;

struct CallerState {
  CallerState(ULONG cookie, CallerEvents& events) : cookie(cookie), events(&events) {}
  ~CallerState() {
    if (socket != INVALID_SOCKET) closesocket(socket);
    if (network_event != WSA_INVALID_EVENT) WSACloseEvent(network_event);
  }

  const ULONG cookie;
  CallerEvents* const events;
  base::Event started;

  std::mutex mutex;
  sockaddr_in address{};
  std::deque<com::Ptr<IVrnRPCParamData>> requests;

  // The worker's alone once it runs.
  SOCKET socket = INVALID_SOCKET;
  WSAEVENT network_event = WSA_INVALID_EVENT;
  bool writable = false;
  // The peer has finished sending, and the sinks have heard so.
  bool peer_finished = false;
  std::string outgoing;
};

namespace {

// The bytes of a request's stream, all of them and no more, after which its memory is freed as the
// request's interface promises.
std::string TakeBytes(com::Ptr<IStream> stream) {
  STATSTG status{};
  if (FAILED(stream->Stat(&status, STATFLAG_NONAME))) return {};
  std::string bytes(static_cast<size_t>(status.cbSize.QuadPart), '\0');
  HGLOBAL memory = nullptr;
  if (SUCCEEDED(GetHGlobalFromStream(stream.get(), &memory))) {
    const void* data = GlobalLock(memory);
    bytes.resize(data ? std::min<size_t>(bytes.size(), GlobalSize(memory)) : 0);
    if (data) memcpy(bytes.data(), data, bytes.size());
    GlobalUnlock(memory);
    stream.reset();
    GlobalFree(memory);
    return bytes;
  }
  ULONG read = 0;
  if (FAILED(stream->Seek({}, STREAM_SEEK_SET, nullptr)) ||
      FAILED(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read))) {
    return {};
  }
  bytes.resize(read);
  return bytes;
}

// Runs on the worker thread.
class CallerLoop {
 public:
  CallerLoop(CallerState& state, const base::StopToken& stop) : state_(state), stop_(stop) {}

  void Run() {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
    const com::Apartment apartment;
    MSG message;
    PeekMessageW(&message, nullptr, kFirstMessage, kLastMessage, PM_NOREMOVE);
    state_.started.Set();

    bool heard = false;
    Clock::time_point quiet_since = Clock::now();
    while (!stop_.stop_requested()) {
      DWORD timeout = INFINITE;
      if (!heard) {
        const auto left = quiet_since + kQuietPeriod - Clock::now();
        timeout = static_cast<DWORD>(std::max<int64_t>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(left).count()));
      }
      const HANDLE handles[] = {stop_.event(), state_.network_event};
      const DWORD woke =
          MsgWaitForMultipleObjectsEx(2, handles, timeout, QS_POSTMESSAGE, MWMO_INPUTAVAILABLE);
      if (stop_.stop_requested()) return;
      if (woke == WAIT_OBJECT_0 + 1) {
        heard = true;
        HandleNetworkEvents();
      } else if (woke == WAIT_TIMEOUT) {
        quiet_since = Clock::now();
        Fail(kQuietSocket);
      }
      while (!stop_.stop_requested() &&
             PeekMessageW(&message, nullptr, kFirstMessage, kLastMessage, PM_REMOVE)) {
        if (message.message == WM_RPC_QUIT) return;
        Dispatch(message);
      }
    }
  }

 private:
  void Dispatch(const MSG& message) {
    switch (message.message) {
      case WM_RPC_CONNECT:
        Connect();
        break;
      case WM_RPC_REQUEST:
        MakeRequest();
        break;
      case WM_RPC_ERROR:
        Fail(static_cast<int>(message.lParam));
        break;
    }
  }

  void Connect() {
    sockaddr_in address;
    {
      const std::lock_guard lock(state_.mutex);
      address = state_.address;
    }
    // This also makes the socket non-blocking.
    if (WSAEventSelect(state_.socket, state_.network_event,
                       FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE) != 0 ||
        (connect(state_.socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
         WSAGetLastError() != WSAEWOULDBLOCK)) {
      Fail(WSAGetLastError());
    }
  }

  void MakeRequest() {
    com::Ptr<IVrnRPCParamData> request;
    {
      const std::lock_guard lock(state_.mutex);
      if (state_.requests.empty()) return;
      request = std::move(state_.requests.front());
      state_.requests.pop_front();
    }
    com::Ptr<IStream> stream;
    if (FAILED(request->FormatToStream(stream.put())) || !stream) return;
    std::string bytes = TakeBytes(std::move(stream));
    if (state_.socket == INVALID_SOCKET) {
      Report(WSAENOTCONN);
      return;
    }
    // Before the connection is made, the bytes wait for it.
    state_.outgoing += bytes;
    SendWaiting();
  }

  void HandleNetworkEvents() {
    WSANETWORKEVENTS happened;
    // This also resets the event, so that nothing that comes afterwards is missed.
    if (state_.socket == INVALID_SOCKET ||
        WSAEnumNetworkEvents(state_.socket, state_.network_event, &happened) != 0) {
      WSAResetEvent(state_.network_event);
      return;
    }
    const auto failed = [&](long event, int bit) {
      const int error = happened.iErrorCode[bit];
      if ((happened.lNetworkEvents & event) && error) Fail(error);
      return (happened.lNetworkEvents & event) && error;
    };
    if (failed(FD_CONNECT, FD_CONNECT_BIT) || failed(FD_READ, FD_READ_BIT)) return;
    if (happened.lNetworkEvents & FD_READ) ReceiveWaiting();
    if (failed(FD_WRITE, FD_WRITE_BIT) || stop_.stop_requested()) return;
    if (happened.lNetworkEvents & FD_WRITE) {
      state_.writable = true;
      SendWaiting();
    }
    if (happened.lNetworkEvents & FD_CLOSE) {
      // What the peer sent before it closed is still to be read.
      ReceiveWaiting();
      Close();
    }
  }

  // A read of zero bytes, the peer's end of sending, reaches the sinks as an empty stream, once:
  // a client may rely on it to see the close.
  void ReceiveWaiting() {
    char buffer[kLargestChunk + 1];
    while (state_.socket != INVALID_SOCKET && !state_.peer_finished && !stop_.stop_requested()) {
      // Nothing for now, and a failed read is dropped.
      const int received = recv(state_.socket, buffer, kLargestChunk, 0);
      if (received < 0) return;
      state_.peer_finished = received == 0;
      com::Ptr<IStream> chunk;
      if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, chunk.put())) ||
          (received > 0 && FAILED(chunk->Write(buffer, received, nullptr)))) {
        continue;
      }
      state_.events->Received(chunk.get(), state_.cookie);
    }
  }

  void SendWaiting() {
    while (state_.writable && !state_.outgoing.empty() && state_.socket != INVALID_SOCKET) {
      const int size = static_cast<int>(std::min<size_t>(state_.outgoing.size(), 1 << 20));
      const int sent = send(state_.socket, state_.outgoing.data(), size, 0);
      if (sent > 0) {
        state_.outgoing.erase(0, sent);
      } else if (const int error = WSAGetLastError(); error == WSAEWOULDBLOCK) {
        // FD_WRITE comes again once there is room.
        state_.writable = false;
      } else {
        Fail(error);
      }
    }
  }

  void Close() {
    if (state_.socket != INVALID_SOCKET) closesocket(state_.socket);
    state_.socket = INVALID_SOCKET;
    state_.writable = false;
    state_.outgoing.clear();
  }

  void Fail(int code) {
    if (code != 0) Close();
    Report(code);
  }

  void Report(int code) {
    if (!stop_.stop_requested()) state_.events->Failed(code);
  }

  CallerState& state_;
  const base::StopToken& stop_;
};

}  // namespace

Caller::Caller(ULONG cookie, CallerEvents& events)
    : state_(std::make_shared<CallerState>(cookie, events)) {}

Caller::~Caller() {
  worker_.Stop();
}

HRESULT Caller::Start() {
  state_->socket = socket(AF_INET, SOCK_STREAM, 0);
  state_->network_event = WSACreateEvent();
  if (state_->socket == INVALID_SOCKET || state_->network_event == WSA_INVALID_EVENT) {
    return HRESULT_FROM_WIN32(WSAGetLastError());
  }
  const bool started = worker_.Start(
      [state = state_](const base::StopToken& stop) { CallerLoop(*state, stop).Run(); });
  if (!started) return E_OUTOFMEMORY;
  const HANDLE ready[] = {state_->started.get(), worker_.thread()};
  return WaitForMultipleObjects(2, ready, FALSE, INFINITE) == WAIT_OBJECT_0 ? S_OK : E_FAIL;
}

void Caller::Post(UINT message, LPARAM parameter) const {
  PostThreadMessageW(worker_.thread_id(), message, state_->cookie, parameter);
}

void Caller::Connect(const sockaddr_in& address) {
  {
    const std::lock_guard lock(state_->mutex);
    state_->address = address;
  }
  Post(WM_RPC_CONNECT);
}

void Caller::Call(com::Ptr<IVrnRPCParamData> request) {
  {
    const std::lock_guard lock(state_->mutex);
    state_->requests.push_back(std::move(request));
  }
  Post(WM_RPC_REQUEST);
}

void Caller::Fail(int code) {
  Post(WM_RPC_ERROR, code);
}

}  // namespace ovix::callwire
