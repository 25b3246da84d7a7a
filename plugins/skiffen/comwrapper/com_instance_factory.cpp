#include "plugins/skiffen/comwrapper/com_instance_factory.h"

#include "common/com_utility/check.h"
#include "plugins/skiffen/Asyn_io_frame/asyn_io_operation.h"
#include "plugins/skiffen/Asyn_io_frame/asyn_message_receiver.h"
#include "plugins/skiffen/Asyn_io_frame/asyn_timer_receiver.h"

namespace ovix::skiffen {
namespace {

ComInstanceFactory* s_Instance = nullptr;

}  // namespace

void AsynIoOperationEvents::set_owner(asyn_io_operation* operation_events_ptr) {
  COM_UTILITY_CHECK(0 != operation_events_ptr);
  owner_ = operation_events_ptr;
}

STDMETHODIMP AsynIoOperationEvents::OnComplete(IAsynIoOperation* operation) {
  // A failure of a transfer ends here; the host hears success.
  try {
    if (owner_) owner_->completion(operation);
  } catch (const std::exception&) {
  }
  return S_OK;
}

void AsynMessageEvents::set_owner(asyn_message_receiver* message_events_ptr) {
  COM_UTILITY_CHECK(0 != message_events_ptr);
  owner_ = message_events_ptr;
}

STDMETHODIMP AsynMessageEvents::OnMessage(ULONG id, ULONG_PTR param1, ULONG_PTR param2) {
  try {
    if (owner_) owner_->on_message(id, param1, param2);
  } catch (const std::exception&) {
  }
  return S_OK;
}

STDMETHODIMP AsynMessageEvents::OnSecondMessage(ULONG id, ULONG_PTR param1, ULONG_PTR param2) {
  try {
    if (owner_) owner_->on_second_message(id, param1, param2);
  } catch (const std::exception&) {
  }
  return S_OK;
}

void AsynTimerEvents::set_owner(asyn_timer_receiver* timer_events_ptr) {
  COM_UTILITY_CHECK(0 != timer_events_ptr);
  owner_ = timer_events_ptr;
}

STDMETHODIMP AsynTimerEvents::OnTimer(ULONG id) {
  try {
    if (owner_) owner_->on_timer(id);
  } catch (const std::exception&) {
  }
  return S_OK;
}

void ComInstanceFactory::create(IPluginHost* host) {
  COM_UTILITY_CHECK(0 == s_Instance);
  COM_UTILITY_CHECK(0 != host);
  s_Instance = new ComInstanceFactory(host);
}

ComInstanceFactory& ComInstanceFactory::instance() {
  COM_UTILITY_CHECK(0 != s_Instance);
  return *s_Instance;
}

void ComInstanceFactory::destroy_for_testing() {
  delete std::exchange(s_Instance, nullptr);
}

com::Ptr<IAsynIoFrame> ComInstanceFactory::frame_service() const {
  com::Ptr<IAsynIoFrame> frame;
  const HRESULT lr1 = host_->QueryService(__uuidof(IAsynIoFrame), frame.put_void());
  COM_UTILITY_CHECK(((HRESULT)(lr1) >= 0));
  COM_UTILITY_CHECK(frame);
  return frame;
}

IAsynIoFrame* ComInstanceFactory::frame() const {
  if (!frame_) frame_ = frame_service();
  return frame_.get();
}

com::Ptr<IP2pTransferLayer> ComInstanceFactory::transfer_layer() const {
  com::Ptr<IP2pTransferLayer> layer;
  const HRESULT lr1 = host_->GetService(__uuidof(IP2pTransferLayer), layer.put_void());
  COM_UTILITY_CHECK(((HRESULT)(lr1) >= 0));
  COM_UTILITY_CHECK(layer);
  return layer;
}

com::Ptr<IP2pTransferLayer2> ComInstanceFactory::transfer_layer2() const {
  const com::Ptr<IP2pTransferLayer2> layer2 = transfer_layer().As<IP2pTransferLayer2>();
  COM_UTILITY_CHECK(layer2);
  return layer2;
}

com::Ptr<AsynIoOperationEvents> ComInstanceFactory::operation_sink(asyn_io_operation* owner) const {
  auto sink = com::Make<AsynIoOperationEvents>();
  sink->set_owner(owner);
  return sink;
}

com::Ptr<AsynMessageEvents> ComInstanceFactory::message_sink(asyn_message_receiver* owner) const {
  auto sink = com::Make<AsynMessageEvents>();
  sink->set_owner(owner);
  return sink;
}

com::Ptr<AsynTimerEvents> ComInstanceFactory::timer_sink(asyn_timer_receiver* owner) const {
  auto sink = com::Make<AsynTimerEvents>();
  sink->set_owner(owner);
  return sink;
}

com::Ptr<IDownloadLibEvents> ComInstanceFactory::service_event_sink() const {
  return com::Make<DownloadLibEvents>();
}

com::Ptr<IAsynTcpConnection> ComInstanceFactory::new_tcp_connection() const {
  com::Ptr<IAsynTcpConnection> connection;
  const HRESULT lr1 = frame()->CreateTcpConnection(connection.put());
  COM_UTILITY_CHECK(((HRESULT)(lr1) >= 0));
  COM_UTILITY_CHECK(connection);
  return connection;
}

com::Ptr<IAsynIoOperation> ComInstanceFactory::new_io_operation(AsynIoOperationEvents* sink) const {
  com::Ptr<IAsynIoOperation> operation;
  const HRESULT lr1 =
      frame()->CreateIoOperation(static_cast<IAsynIoOperationEvents*>(sink), operation.put());
  COM_UTILITY_CHECK(((HRESULT)(lr1) >= 0));
  COM_UTILITY_CHECK(operation);
  return operation;
}

com::Ptr<IAsynFileDevice> ComInstanceFactory::new_file_device() const {
  com::Ptr<IAsynFileDevice> device;
  const HRESULT lr1 = frame()->CreateFileDevice(device.put());
  COM_UTILITY_CHECK(((HRESULT)(lr1) >= 0));
  COM_UTILITY_CHECK(device);
  return device;
}

}  // namespace ovix::skiffen
