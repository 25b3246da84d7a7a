#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "callwire/caller.h"
#include "common/com/connection_point.h"
#include "common/com/object.h"

namespace ovix::callwire {

// The window message of a finished host-name look-up.
inline constexpr UINT WM_RPC_RESOLVED = WM_USER + 15;

// `FatalError` for a finished look-up that no caller of the object started.
inline constexpr int kUnknownLookup = 1;

// Raw TCP requests for the callers that advise it. Each advised sink is a caller with a socket and
// a worker of its own; events go to every sink, on the worker threads. Host names are looked up
// through a hidden window on the creating thread, which must pump messages meanwhile.
class CVrnAsyncRPC final : public com::Object<IVrnAsyncRPC, IErrorInfo, ISupportErrorInfo,
                                              com::EventSource<_IVrnAsyncRPCEvents>>,
                           private CallerEvents {
 public:
  // Stops and waits for every worker before Winsock is let go of. Released on a worker, from inside
  // one of its events, it leaves that worker to run out.
  ~CVrnAsyncRPC() override;

  HRESULT FinalConstruct();

  STDMETHODIMP RemoteCall(ULONG caller, IVrnRPCParamData* request) override;
  STDMETHODIMP SetServerAddress(ULONG caller, BSTR host, ULONG port) override;

  // These carry no error information; they answer as they always have.
  STDMETHODIMP GetGUID(GUID* guid) override;
  STDMETHODIMP GetSource(BSTR* source) override;
  STDMETHODIMP GetDescription(BSTR* description) override;
  STDMETHODIMP GetHelpFile(BSTR* file) override;
  STDMETHODIMP GetHelpContext(DWORD* context) override;
  STDMETHODIMP InterfaceSupportsErrorInfo(REFIID iid) override;

 private:
  struct Lookup {
    ULONG cookie;
    u_short port;
    // The look-up writes its answer here, on a thread of its own.
    std::unique_ptr<char[]> buffer;
  };

  static LRESULT CALLBACK ResolverProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  HRESULT StartCaller(DWORD cookie);
  Caller* Find(ULONG cookie);
  void Resolved(HANDLE lookup, LPARAM result);

  void Received(IStream* chunk, ULONG cookie) override;
  void Failed(int code) override;

  DWORD owner_thread_ = GetCurrentThreadId();
  bool winsock_ = false;
  HWND window_ = nullptr;
  std::mutex mutex_;
  // Callers stay until the object goes, so a found one may be used outside the lock.
  std::map<ULONG, std::unique_ptr<Caller>> callers_;
  std::map<HANDLE, Lookup> lookups_;
};

}  // namespace ovix::callwire
