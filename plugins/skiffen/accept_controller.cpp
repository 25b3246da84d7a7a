#include "plugins/skiffen/accept_controller.h"

#include "common/com/object.h"
#include "plugins/skiffen/skiffen_recv_controller.h"
#include "plugins/skiffen/skiffen_task_mgr.h"
#include "plugins/skiffen/skiffen_upload_controller.h"
#include "plugins/skiffen/skiffen_uploader.h"

namespace ovix::skiffen {
namespace {

constexpr ULONG kAcceptPriority = 40;

// The transfer layer asks it for the sink interface by an id of its own, so it answers every id
// with itself.
class accept_sink : public com::Object<IP2pAcceptSink> {
 public:
  STDMETHODIMP QueryInterface(REFIID, void** out) override {
    if (!out) return E_POINTER;
    *out = static_cast<IP2pAcceptSink*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP GetPriority(ULONG* priority) override {
    if (!priority) return E_POINTER;
    *priority = kAcceptPriority;
    return S_OK;
  }
  // The second value is the host's and means nothing here: a host always shows four bytes.
  STDMETHODIMP Test(const BYTE* first, ULONG) override {
    if (!first) return S_FALSE;
    const uint32_t magic = first[0] | first[1] << 8 | first[2] << 16 | uint32_t{first[3]} << 24;
    return magic == kFrameMagic ? S_OK : S_FALSE;
  }
  STDMETHODIMP Accept(IP2pConnection* stream) override {
    if (!stream) return E_POINTER;
    try {
      auto* controller = new accept_controller(com::Ptr<IP2pConnection>(stream));
      skiffen_uploader::instance().add_accept(controller);
      if (controller->start_accept() != 0) controller->close_accept();
    } catch (const std::exception&) {
    }
    return S_OK;
  }
};

}  // namespace

IUnknown* skiffen_accept_sink() {
  static accept_sink* const sink = com::Make<accept_sink>().Detach();
  return static_cast<IP2pAcceptSink*>(sink);
}

accept_controller::accept_controller(com::Ptr<IP2pConnection> stream)
    : connection_(std::make_unique<p2p_connection>(std::move(stream))) {}

accept_controller::~accept_controller() {
  if (handler_) handler_->close();
  if (connection_) connection_->close();
}

int accept_controller::start_accept() {
  handler_ = std::make_unique<skiffen_p2p_cmd_handler>(this);
  handler_->attach(std::move(connection_));
  return handler_->start_read();
}

void accept_controller::close_accept() {
  skiffen_uploader::instance().remove_accept(this);
  delete this;
}

void accept_controller::finish() {
  skiffen_uploader::instance().remove_accept(this);
  delete this;
}

bool accept_controller::receive_path(const cmd_hand_shake& handshake) {
  skiffen_task_mgr& tasks = skiffen_task_mgr::instance();
  const uint32_t task_id = tasks.find_task_by_file(handshake.m_tcid, handshake.m_filesize);
  skiffen_recv_controller* const controller = tasks.get_controller(task_id);
  recv_init_record record;
  if (!controller || controller->has_active_connection() || !tasks.copy_record(task_id, record))
    return false;
  // A sender other than the one InitRecv named is not served.
  if (!record.sender_peerid.empty() && record.sender_peerid != handshake.m_peer_id) return false;
  cmd_hand_shake_resp reply;
  skiffen_p2p_cmd_handler* const handler = handler_.get();
  if (handler->write(&reply) != 0) return false;
  controller->attach_active_connection(std::move(handler_));
  return true;
}

bool accept_controller::upload_path(const cmd_hand_shake& handshake) {
  skiffen_uploader& uploader = skiffen_uploader::instance();
  const file_key key{handshake.m_tcid, handshake.m_filesize};
  skiffen_upload_controller* const controller = uploader.controller_for_file(key);
  // Only a receiver that a task of this file expects.
  if (!controller || !uploader.expects(key, handshake.m_user_name)) return false;
  if (controller->open_for_file(handshake.m_tcid, handshake.m_filesize) != 0) return false;
  skiffen_p2p_cmd_handler* const handler = handler_.get();
  handler->set_controller(controller);
  cmd_hand_shake_resp reply;
  if (handler->write(&reply) != 0) {
    handler->set_controller(this);
    return false;
  }
  return uploader.attach_accepted(key, handshake.m_user_name, handler_);
}

void accept_controller::read_cmd_complete(int result, p2p_cmd* command, skiffen_p2p_cmd_handler*) {
  if (result != 0 || !command || command->type_id() != CMD_HAND_SHAKE || answered_) {
    // Nothing else is served before a handshake: the stream goes.
    return finish();
  }
  const auto& handshake = static_cast<const cmd_hand_shake&>(*command);
  if (handshake.m_role != kRoleUploader && handshake.m_role != kRoleReceiver) return finish();
  const bool handed_over =
      handshake.m_role == kRoleUploader ? receive_path(handshake) : upload_path(handshake);
  if (handed_over) return finish();
  answered_ = true;
  cmd_hand_shake_resp refusal;
  refusal.m_result = 1;
  if (handler_->write(&refusal) != 0) finish();
}

void accept_controller::write_cmd_complete(int, skiffen_p2p_cmd_handler*) {
  finish();
}

}  // namespace ovix::skiffen
