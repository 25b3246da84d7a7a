#include "plugins/skiffen/plugin.h"

#include <cstring>
#include <optional>
#include <string>

#include "common/com_utility/tag_string.h"
#include "plugins/skiffen/accept_controller.h"
#include "plugins/skiffen/comwrapper/com_instance_factory.h"
#include "plugins/skiffen/module_version_info.h"
#include "plugins/skiffen/p2p_transfer_layer.h"
#include "plugins/skiffen/skiffen_setting.h"
#include "plugins/skiffen/skiffen_task_mgr.h"
#include "plugins/skiffen/skiffen_task_msg.h"
#include "plugins/skiffen/skiffen_uploader.h"

namespace ovix::skiffen {
namespace {

// Exactly `len` bytes; nothing for a missing text that claims a length.
std::optional<std::string> text_of(const tagSTRING& text) {
  if (text.len == 0) return std::string();
  if (!text.str) return std::nullopt;
  return std::string(text.str, text.len);
}

cmd_origin current_origin() {
  cmd_origin origin;
  origin.product_version = module_version_text();
  try {
    origin.local_peer_id = p2p_transfer_layer::local_peer_id();
    origin.layer_value = p2p_transfer_layer::layer_value();
  } catch (const std::exception&) {
  }
  return origin;
}

// Runs a transfer method's body; nothing it raises leaves the method.
template <class Body>
HRESULT guarded(Body body) noexcept {
  try {
    return body();
  } catch (const std::exception&) {
    return E_FAIL;
  }
}

// The relay request of either side: the texts are read alike, `set_relay` hands them to that side's
// task table, which refuses an id it cannot take, and `message` then carries the task on.
template <class Table>
HRESULT start_relay(Table& table, bool (Table::*set_relay)(uint32_t, const relay_params&),
                    uint32_t message, ULONG task_id, const tagSTRING& relay_host, USHORT relay_port,
                    const tagSTRING& local_peer, ULONG local_key, const tagSTRING& remote_peer,
                    ULONG remote_key) {
  return guarded([&] {
    const auto host = text_of(relay_host);
    const auto local = text_of(local_peer);
    const auto remote = text_of(remote_peer);
    if (!host || !local || !remote) return E_INVALIDARG;
    if (!(table.*set_relay)(
            task_id, relay_params{*host, relay_port, *remote, remote_key, *local, local_key}))
      return E_INVALIDARG;
    send_task_msg(message, task_id);
    return S_OK;
  });
}

}  // namespace

CIMDataTransfer::~CIMDataTransfer() = default;

STDMETHODIMP CIMDataTransfer::QueryInterface(REFIID iid, void** out) {
  if (!out || iid != IID_IUnknown) return Implements::QueryInterface(iid, out);
  *out = static_cast<IIMDataTransfer*>(this);
  AddRef();
  return S_OK;
}

STDMETHODIMP CIMDataTransfer::InitPlugin(IPluginHost* host) {
  try {
    ComInstanceFactory::create(host);
    events_ = ComInstanceFactory::instance().service_event_sink();
    host_ = host;
    host_->Advise(events_.get());
    host_->RegisterService(__uuidof(IIMDataTransfer), static_cast<IIMDataTransfer*>(this));
    create_msg_sender();
    set_cmd_origin_source(current_origin);
  } catch (const std::exception&) {
  }
  try {
    if (!sink_registered_) {
      p2p_transfer_layer::register_sink(skiffen_accept_sink());
      sink_registered_ = true;
    }
  } catch (const std::exception&) {
  }
  return S_OK;
}

STDMETHODIMP CIMDataTransfer::UninitPlugin() {
  try {
    if (sink_registered_) {
      p2p_transfer_layer::unregister_sink(skiffen_accept_sink());
      sink_registered_ = false;
    }
    skiffen_task_mgr::instance().stop_all_tasks();
    skiffen_uploader::instance().stop_all_uploads();
    if (host_) {
      host_->Unadvise(events_.get());
      host_->UnregisterService(__uuidof(IIMDataTransfer));
    }
  } catch (const std::exception&) {
  }
  return S_OK;
}

STDMETHODIMP CIMDataTransfer::GetConfig(tagSTRING, tagSTRING, IStringSetter*) {
  return S_OK;
}

STDMETHODIMP CIMDataTransfer::SetConfig(tagSTRING session, tagSTRING key, tagSTRING val) {
  return guarded([&] {
    const auto s = text_of(session);
    const auto k = text_of(key);
    const auto v = text_of(val);
    if (!s || !k || !v) return E_INVALIDARG;
    if (*s == "Common" && *k == "username") skiffen_setting::instance().set_user_name(*v);
    return S_OK;
  });
}

STDMETHODIMP CIMDataTransfer::InitRecv(tagSTRING sender_ip, USHORT sender_port,
                                       tagSTRING sender_peerid, ULONG sender_peer_ability,
                                       tagSTRING superNodeHost, USHORT superNodePort,
                                       tagSTRING relayServerHost, USHORT relayServerPort,
                                       tagSTRING tcid, ULONGLONG file_size, tagSTRING save_path,
                                       ULONG notify_hwnd, ULONG* task_id) {
  return guarded([&] {
    if (tcid.len != 20 || !tcid.str || !task_id) return E_INVALIDARG;
    const auto ip = text_of(sender_ip);
    const auto peer = text_of(sender_peerid);
    const auto super_node = text_of(superNodeHost);
    const auto relay = text_of(relayServerHost);
    const auto path = text_of(save_path);
    if (!ip || !peer || !super_node || !relay || !path) return E_INVALIDARG;
    recv_init_record record;
    record.sender_ip = *ip;
    record.sender_port = sender_port;
    record.sender_peerid = *peer;
    record.sender_peer_ability = sender_peer_ability;
    record.super_node_host = *super_node;
    record.super_node_port = superNodePort;
    record.relay_host = *relay;
    record.relay_port = relayServerPort;
    std::memcpy(record.tcid.data(), tcid.str, 20);
    record.file_size = file_size;
    record.save_path = *path;
    record.notify_hwnd = notify_hwnd;
    // A save path that another task writes is refused.
    const uint32_t id = skiffen_task_mgr::instance().create_task(record);
    if (id == 0) return E_INVALIDARG;
    *task_id = id;
    send_task_msg(TM_INIT_RECV, id);
    return S_OK;
  });
}

STDMETHODIMP CIMDataTransfer::StartDownloadRelay(ULONG task_id, tagSTRING relay_host,
                                                 USHORT relay_port, tagSTRING localPeerID,
                                                 ULONG localSessionKey, tagSTRING remotePeerID,
                                                 ULONG remoteSessionKey) {
  return start_relay(skiffen_task_mgr::instance(), &skiffen_task_mgr::set_relay_params,
                     TM_RECV_RELAY, task_id, relay_host, relay_port, localPeerID, localSessionKey,
                     remotePeerID, remoteSessionKey);
}

STDMETHODIMP CIMDataTransfer::StartRecv(ULONG task_id) {
  return guarded([&] {
    if (!skiffen_task_mgr::instance().knows(task_id)) return E_INVALIDARG;
    send_task_msg(TM_START_RECV, task_id);
    return S_OK;
  });
}

STDMETHODIMP CIMDataTransfer::PauseRecv(ULONG task_id) {
  return guarded([&] {
    if (!skiffen_task_mgr::instance().knows(task_id)) return E_INVALIDARG;
    send_task_msg(TM_PAUSE_RECV, task_id);
    return S_OK;
  });
}

STDMETHODIMP CIMDataTransfer::TerminateRecv(ULONG task_id) {
  return guarded([&] {
    send_task_msg(TM_TERMINATE_RECV, task_id);
    return S_OK;
  });
}

STDMETHODIMP CIMDataTransfer::RegisterTask(tagSTRING file_path, IStringSetter* tcid,
                                           ULONGLONG* file_size, ULONG notify_hwnd, ULONG task_id,
                                           tagSTRING user_name) {
  return guarded([&] {
    if (user_name.len == 0 || !user_name.str || !file_path.str || !tcid || !file_size)
      return E_INVALIDARG;
    cid_bytes digest;
    uint64_t size = 0;
    const HRESULT result = skiffen_uploader::instance().register_task(
        file_path.str, notify_hwnd, task_id, user_name.str, digest, size);
    if (FAILED(result)) return result;
    *file_size = size;
    tcid->SetString({20, reinterpret_cast<const char*>(digest.data())});
    return S_OK;
  });
}

STDMETHODIMP CIMDataTransfer::UnRegisterTask(ULONG task_id) {
  return guarded([&] {
    // The task's connections go on the frame thread, which may be serving them.
    run_on_frame([&] { skiffen_uploader::instance().unregister_task(task_id); });
    return S_OK;
  });
}

STDMETHODIMP CIMDataTransfer::Connect(tagSTRING receiver_ip, USHORT receiver_port,
                                      tagSTRING receiver_peerid, ULONG receiver_peer_ability,
                                      tagSTRING superNodeHost, USHORT superNodePort,
                                      tagSTRING relayServerHost, USHORT relayServerPort,
                                      ULONG task_id, tagSTRING user_name) {
  return guarded([&] {
    const auto ip = text_of(receiver_ip);
    const auto peer = text_of(receiver_peerid);
    const auto super_node = text_of(superNodeHost);
    const auto relay = text_of(relayServerHost);
    // The user name is not used, but is a string like the others.
    if (!ip || !peer || !super_node || !relay || !text_of(user_name)) return E_INVALIDARG;
    upload_connect_record record;
    record.receiver_ip = *ip;
    record.receiver_port = receiver_port;
    record.receiver_peerid = *peer;
    record.receiver_peer_ability = receiver_peer_ability;
    record.super_node_host = *super_node;
    record.super_node_port = superNodePort;
    record.relay.host = *relay;
    record.relay.port = relayServerPort;
    record.task_id = task_id;
    skiffen_uploader::instance().set_connect_record(record);
    send_task_msg(TM_UPLOAD_CONNECT, task_id);
    return S_OK;
  });
}

STDMETHODIMP CIMDataTransfer::StartUploadRelay(ULONG task_id, tagSTRING relay_host,
                                               USHORT relay_port, tagSTRING localPeerID,
                                               ULONG localSessionKey, tagSTRING remotePeerID,
                                               ULONG remoteSessionKey) {
  return start_relay(skiffen_uploader::instance(), &skiffen_uploader::set_upload_relay,
                     TM_UPLOAD_RELAY, task_id, relay_host, relay_port, localPeerID, localSessionKey,
                     remotePeerID, remoteSessionKey);
}

}  // namespace ovix::skiffen
