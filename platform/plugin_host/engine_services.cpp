#include "platform/plugin_host/engine_services.h"

#include "common/base/peer_id.h"
#include "common/com_utility/tag_string.h"
#include "platform/plugin_host/data_node.h"

namespace ovix::plugin_host {

using com_utility::ToTag;
namespace {

HRESULT HandOut(const DataNodeContent& content, IUnknown** data) {
  if (!data) return E_POINTER;
  *data = nullptr;
  return com::Guard([&] {
    const auto node = com::Make<DataNode>();
    node->content() = content;
    *data = static_cast<IDataNode*>(com::Ptr<DataNode>(node).Detach());
    return S_OK;
  });
}

}  // namespace

STDMETHODIMP EngineStat::GetName(IStringSetter* name) {
  if (!name) return E_POINTER;
  return name->SetString(ToTag("dunmere"));
}

STDMETHODIMP EngineStat::GetData(IUnknown** data) {
  DataNodeContent content{.name = "engine_stat"};
  content.Set("total_download_bytes", static_cast<int64_t>(counters_->downloaded_bytes.load()));
  return HandOut(content, data);
}

STDMETHODIMP UploadCounter::GetTotalBytes(LONG kind, LONGLONG* bytes) {
  if (!bytes) return E_POINTER;
  if (kind != 0) return E_INVALIDARG;
  *bytes = static_cast<LONGLONG>(counters_->uploaded_bytes.load());
  return S_OK;
}

IoMonitor::Snapshot IoMonitor::Now() const {
  return {counters_->read_count, counters_->write_count, counters_->read_bytes,
          counters_->write_bytes};
}

STDMETHODIMP IoMonitor::Start() {
  start_ = Now();
  collected_ = {};
  running_ = true;
  return S_OK;
}

STDMETHODIMP IoMonitor::Stop() {
  if (!running_) return S_FALSE;
  const Snapshot now = Now();
  collected_ = {now.read_count - start_.read_count, now.write_count - start_.write_count,
                now.read_bytes - start_.read_bytes, now.write_bytes - start_.write_bytes};
  running_ = false;
  return S_OK;
}

STDMETHODIMP IoMonitor::GetData(IUnknown** data) {
  DataNodeContent content{.name = "io_stat"};
  content.Set("read_count", static_cast<int64_t>(collected_.read_count));
  content.Set("write_count", static_cast<int64_t>(collected_.write_count));
  content.Set("read_bytes", static_cast<int64_t>(collected_.read_bytes));
  content.Set("write_bytes", static_cast<int64_t>(collected_.write_bytes));
  return HandOut(content, data);
}

}  // namespace ovix::plugin_host
