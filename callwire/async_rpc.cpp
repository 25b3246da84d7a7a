#include "callwire/async_rpc.h"

#include <ws2tcpip.h>

#include <atomic>

#include "common/base/text.h"
#include "common/com/bstr.h"

namespace ovix::callwire {
namespace {

// What the methods have always answered for a cookie that no sink was given.
constexpr HRESULT kUnknownCaller = static_cast<HRESULT>(-1);
constexpr ULONG kLargestPort = 65535;

// The procedure of every "STATIC" window, which the resolver procedure passes messages on to.
std::atomic<WNDPROC> static_proc = nullptr;

}  // namespace

HRESULT CVrnAsyncRPC::FinalConstruct() {
  WSADATA data;
  if (const int error = WSAStartup(MAKEWORD(2, 2), &data)) return HRESULT_FROM_WIN32(error);
  winsock_ = true;
  window_ =
      CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  if (!window_) return HRESULT_FROM_WIN32(GetLastError());
  // Each window knows its own object, so look-ups of several objects never cross.
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  static_proc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ResolverProc)));
  connection_point().SetAdviseHandler([this](DWORD cookie) { return StartCaller(cookie); });
  return S_OK;
}

CVrnAsyncRPC::~CVrnAsyncRPC() {
  // All are asked first, so that none reports to this object while another is awaited.
  for (const auto& [cookie, caller] : callers_) caller->RequestStop();
  for (const auto& [cookie, caller] : callers_) caller->Stop();
  for (auto& [handle, lookup] : lookups_) {
    // A look-up that cannot be called off may still write its answer, so its buffer stays.
    if (WSACancelAsyncRequest(handle) != 0) static_cast<void>(lookup.buffer.release());
  }
  if (window_) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    if (GetCurrentThreadId() == owner_thread_) {
      DestroyWindow(window_);
    } else {
      PostMessageW(window_, WM_CLOSE, 0, 0);
    }
  }
  callers_.clear();
  if (winsock_) WSACleanup();
}

LRESULT CALLBACK CVrnAsyncRPC::ResolverProc(HWND window, UINT message, WPARAM wparam,
                                            LPARAM lparam) {
  auto* const object = reinterpret_cast<CVrnAsyncRPC*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_RPC_RESOLVED && object) {
    object->Resolved(reinterpret_cast<HANDLE>(wparam), lparam);
  }
  return CallWindowProcW(static_proc.load(), window, message, wparam, lparam);
}

HRESULT CVrnAsyncRPC::StartCaller(DWORD cookie) {
  return com::Guard([&] {
    CallerEvents& events = *this;
    auto caller = std::make_unique<Caller>(cookie, events);
    const HRESULT started = caller->Start();
    if (FAILED(started)) return started;
    const std::lock_guard lock(mutex_);
    callers_.emplace(cookie, std::move(caller));
    return S_OK;
  });
}

Caller* CVrnAsyncRPC::Find(ULONG cookie) {
  const std::lock_guard lock(mutex_);
  const auto found = callers_.find(cookie);
  return found == callers_.end() ? nullptr : found->second.get();
}

STDMETHODIMP CVrnAsyncRPC::RemoteCall(ULONG cookie, IVrnRPCParamData* request) {
  if (!request) return E_NOINTERFACE;
  return com::Guard([&] {
    Caller* const caller = Find(cookie);
    if (!caller) return kUnknownCaller;
    caller->Call(request);
    return S_OK;
  });
}

STDMETHODIMP CVrnAsyncRPC::SetServerAddress(ULONG cookie, BSTR host, ULONG port) {
  return com::Guard([&] {
    Caller* const caller = Find(cookie);
    if (!caller) return kUnknownCaller;
    if (port > kLargestPort) return E_INVALIDARG;
    const std::wstring name(com::BstrView(host));
    sockaddr_in address = {.sin_family = AF_INET, .sin_port = htons(static_cast<u_short>(port))};
    if (InetPtonW(AF_INET, name.c_str(), &address.sin_addr) == 1) {
      caller->Connect(address);
      return S_OK;
    }
    // An empty name would mean this computer to the look-up.
    if (name.empty()) {
      caller->Fail(WSAHOST_NOT_FOUND);
      return S_OK;
    }
    auto buffer = std::make_unique<char[]>(MAXGETHOSTSTRUCT);
    // Held across the start, so that the answer cannot come before the look-up is known.
    const std::lock_guard lock(mutex_);
    const HANDLE lookup = WSAAsyncGetHostByName(
        window_, WM_RPC_RESOLVED, base::ToNarrow(name).c_str(), buffer.get(), MAXGETHOSTSTRUCT);
    if (!lookup) {
      caller->Fail(WSAGetLastError());
      return S_OK;
    }
    lookups_.emplace(lookup, Lookup{cookie, address.sin_port, std::move(buffer)});
    return S_OK;
  });
}

void CVrnAsyncRPC::Resolved(HANDLE handle, LPARAM result) {
  Lookup lookup{};
  {
    const std::lock_guard lock(mutex_);
    const auto found = lookups_.find(handle);
    if (found == lookups_.end()) {
      lookup.cookie = 0;
    } else {
      lookup = std::move(found->second);
      lookups_.erase(found);
    }
  }
  Caller* const caller = lookup.buffer ? Find(lookup.cookie) : nullptr;
  if (!caller) {
    Failed(kUnknownLookup);
    return;
  }
  if (const int error = WSAGETASYNCERROR(result)) {
    caller->Fail(error);
    return;
  }
  const auto* const host = reinterpret_cast<const hostent*>(lookup.buffer.get());
  if (host->h_addrtype != AF_INET || !host->h_addr_list || !host->h_addr_list[0]) {
    caller->Fail(WSANO_DATA);
    return;
  }
  sockaddr_in address = {.sin_family = AF_INET, .sin_port = lookup.port};
  memcpy(&address.sin_addr, host->h_addr_list[0], sizeof address.sin_addr);
  caller->Connect(address);
}

void CVrnAsyncRPC::Received(IStream* chunk, ULONG cookie) {
  for (const auto& sink : sinks()) sink->AsyncRemoteCallRet(chunk, cookie);
}

void CVrnAsyncRPC::Failed(int code) {
  for (const auto& sink : sinks()) sink->FatalError(code);
}

STDMETHODIMP CVrnAsyncRPC::GetGUID(GUID* guid) {
  if (guid) *guid = GUID_NULL;
  return S_OK;
}

STDMETHODIMP CVrnAsyncRPC::GetSource(BSTR* source) {
  if (source) *source = nullptr;
  return S_OK;
}

STDMETHODIMP CVrnAsyncRPC::GetDescription(BSTR* description) {
  if (description) *description = nullptr;
  return S_OK;
}

STDMETHODIMP CVrnAsyncRPC::GetHelpFile(BSTR* file) {
  if (file) *file = nullptr;
  return S_OK;
}

STDMETHODIMP CVrnAsyncRPC::GetHelpContext(DWORD* context) {
  if (context) *context = 0;
  return S_OK;
}

STDMETHODIMP CVrnAsyncRPC::InterfaceSupportsErrorInfo(REFIID iid) {
  return iid == IID_IVrnAsyncRPC ? S_OK : S_FALSE;
}

}  // namespace ovix::callwire
