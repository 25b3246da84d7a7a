#pragma once

#include "common/com/ptr.h"
#include "common/interfaces/engine_plugin.h"
#include "plugins/skiffen/comwrapper/event_sinks.h"

namespace ovix::skiffen {

// The one way to the host: its services by interface id, and Skiffen's sinks. Made once by
// InitPlugin; it keeps its reference on the host until the module unloads. A host call that fails
// is a logic error.
class ComInstanceFactory {
 public:
  static void create(IPluginHost* host);
  static ComInstanceFactory& instance();
  // For tests, which make a host of their own for each case.
  static void destroy_for_testing();

  com::Ptr<IAsynIoFrame> frame_service() const;
  // The frame asked for once and kept: the one `asyn_io_frame` wraps.
  IAsynIoFrame* frame() const;
  com::Ptr<IP2pTransferLayer> transfer_layer() const;
  com::Ptr<IP2pTransferLayer2> transfer_layer2() const;
  com::Ptr<AsynIoOperationEvents> operation_sink(asyn_io_operation* owner) const;
  com::Ptr<AsynMessageEvents> message_sink(asyn_message_receiver* owner) const;
  com::Ptr<AsynTimerEvents> timer_sink(asyn_timer_receiver* owner) const;
  com::Ptr<IDownloadLibEvents> service_event_sink() const;
  com::Ptr<IAsynTcpConnection> new_tcp_connection() const;
  com::Ptr<IAsynIoOperation> new_io_operation(AsynIoOperationEvents* sink) const;
  com::Ptr<IAsynFileDevice> new_file_device() const;

 private:
  explicit ComInstanceFactory(IPluginHost* host) : host_(host) {}

  const com::Ptr<IPluginHost> host_;
  mutable com::Ptr<IAsynIoFrame> frame_;
};

}  // namespace ovix::skiffen
