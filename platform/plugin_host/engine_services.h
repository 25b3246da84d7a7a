#pragma once

#include <memory>

#include "common/com/object.h"
#include "common/interfaces/engine_plugin.h"
#include "platform/plugin_host/engine_counters.h"

// The engine's own services that plug-ins read: its byte counters, its disk I/O and its peer id.
namespace ovix::plugin_host {

// Registered under IID_IEngineStat and reached as an IStatObject.
class EngineStat : public com::Object<IStatObject, IEngineStat> {
 public:
  explicit EngineStat(SharedCounters counters) : counters_(std::move(counters)) {}

  STDMETHODIMP GetName(IStringSetter* name) override;
  // A node "engine_stat" with "total_download_bytes".
  STDMETHODIMP GetData(IUnknown** data) override;
  STDMETHODIMP OnReportResult(GUID, LONG, IDataNode*) override { return S_OK; }

 private:
  SharedCounters counters_;
};

class UploadCounter : public com::Object<IUploadCounter> {
 public:
  explicit UploadCounter(SharedCounters counters) : counters_(std::move(counters)) {}

  STDMETHODIMP Reserved3() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved4() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved5() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved6() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved7() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved8() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved9() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved10() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved11() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved12() override { return E_NOTIMPL; }
  // Kind 0 is every byte uploaded so far.
  STDMETHODIMP GetTotalBytes(LONG kind, LONGLONG* bytes) override;

 private:
  SharedCounters counters_;
};

// The engine's disk I/O between Start and Stop.
class IoMonitor : public com::Object<IIoMonitor> {
 public:
  explicit IoMonitor(SharedCounters counters) : counters_(std::move(counters)) {}

  STDMETHODIMP Reserved3() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved4() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved5() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved6() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved7() override { return E_NOTIMPL; }
  // A node "io_stat" with read_count, write_count, read_bytes and write_bytes.
  STDMETHODIMP GetData(IUnknown** data) override;
  STDMETHODIMP Start() override;
  STDMETHODIMP Stop() override;

 private:
  struct Snapshot {
    uint64_t read_count = 0, write_count = 0, read_bytes = 0, write_bytes = 0;
  };
  Snapshot Now() const;

  SharedCounters counters_;
  bool running_ = false;
  Snapshot start_;
  Snapshot collected_;
};

}  // namespace ovix::plugin_host
