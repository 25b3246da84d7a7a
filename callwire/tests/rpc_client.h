#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "common/com/bstr.h"
#include "common/com/connection_point.h"
#include "common/com/create.h"
#include "common/com/object.h"
#include "common/interfaces/callwire.h"

// What the tests of Callwire play its client with.
namespace ovix::callwire {

// Hears the events on the workers' threads.
class Sink : public com::Object<_IVrnAsyncRPCEvents> {
 public:
  STDMETHODIMP AsyncRemoteCallRet(IStream* chunk, ULONG caller) override {
    STATSTG status;
    chunk->Stat(&status, STATFLAG_NONAME);
    std::string bytes(status.cbSize.LowPart, '\0');
    chunk->Seek({}, STREAM_SEEK_SET, nullptr);
    chunk->Read(bytes.data(), status.cbSize.LowPart, nullptr);
    std::function<void()> then;
    {
      const std::lock_guard lock(mutex_);
      received_[caller] += bytes;
      if (bytes.empty()) ++empty_streams_[caller];
      then = std::move(on_received_);
    }
    if (then) then();
    return S_OK;
  }

  STDMETHODIMP FatalError(INT code) override {
    const std::lock_guard lock(mutex_);
    errors_.push_back(code);
    return S_OK;
  }

  std::string received(ULONG caller) const {
    const std::lock_guard lock(mutex_);
    const auto found = received_.find(caller);
    return found == received_.end() ? std::string() : found->second;
  }

  // How many of the caller's events carried no bytes.
  int empty_streams(ULONG caller) const {
    const std::lock_guard lock(mutex_);
    const auto found = empty_streams_.find(caller);
    return found == empty_streams_.end() ? 0 : found->second;
  }

  std::vector<int> errors() const {
    const std::lock_guard lock(mutex_);
    return errors_;
  }

  // Runs once, on the worker, after the next chunk has been kept.
  void OnReceived(std::function<void()> then) {
    const std::lock_guard lock(mutex_);
    on_received_ = std::move(then);
  }

 private:
  mutable std::mutex mutex_;
  std::map<ULONG, std::string> received_;
  std::map<ULONG, int> empty_streams_;
  std::vector<int> errors_;
  std::function<void()> on_received_;
};

// A client of one object: its sinks, each advised as a caller with a cookie.
struct Client {
  Client() {
    for (auto& connection : connections) {
      EXPECT_EQ(connection.Advise(rpc.get(), IID__IVrnAsyncRPCEvents, sink.get()), S_OK);
    }
  }

  ULONG cookie(size_t index) const { return index + 1; }

  com::Ptr<IVrnAsyncRPC> rpc = com::CreateInstance<IVrnAsyncRPC>(CLSID_VrnAsyncRPC);
  com::Ptr<Sink> sink = com::Make<Sink>();
  com::Connection connections[1];
};

inline HRESULT Connect(IVrnAsyncRPC* rpc, ULONG caller, const wchar_t* host, ULONG port) {
  return rpc->SetServerAddress(caller, com::Bstr(host).get(), port);
}

}  // namespace ovix::callwire
