#include "plugins/skiffen/p2p_connection.h"

#include "common/com_utility/check.h"
#include "common/com_utility/tag_string.h"
#include "plugins/skiffen/Asyn_io_frame/asyn_io_operation.h"
#include "plugins/skiffen/comwrapper/com_instance_factory.h"
#include "plugins/skiffen/dc_exception.h"

namespace ovix::skiffen {

using com_utility::ToTag;

p2p_connection::p2p_connection(com::Ptr<IAsynTcpConnection> connection, int tcp_flag) {
  COM_UTILITY_CHECK(C_TYPE_TCP == tcp_flag);
  m_asynTcpConnection = std::make_unique<asyn_tcp_device>(std::move(connection));
}

p2p_connection::p2p_connection(com::Ptr<IP2pConnection> stream) : stream_(std::move(stream)) {
  COM_UTILITY_CHECK(nullptr != stream_.get());
}

std::unique_ptr<p2p_connection> p2p_connection::over_transfer_layer(const peer_address& peer,
                                                                    uint32_t expected_data) {
  const com::Ptr<IP2pTransferLayer2> layer = ComInstanceFactory::instance().transfer_layer2();
  com::Ptr<IP2pConnection> stream;
  if (FAILED(layer->CreateConnection(
          ToTag(peer.peer_id), peer.peer_ability, ToTag(peer.super_node_host), peer.super_node_port,
          ToTag(peer.relay_host), peer.relay_port, expected_data, stream.put())) ||
      !stream)
    return nullptr;
  return std::make_unique<p2p_connection>(std::move(stream));
}

void p2p_connection::connect(const std::string& host, uint16_t port, asyn_io_operation* operation,
                             ULONG flags) {
  if (!stream_) {
    COM_UTILITY_CHECK(0 != m_asynTcpConnection);
    return m_asynTcpConnection->connect(host, port, operation, flags);
  }
  if (FAILED(stream_->Connect(operation->host_operation(), ToTag(host), port, flags)))
    throw socket_exception("connect error");
  operation->set_pending();
}

void p2p_connection::read(asyn_io_operation* operation, ULONG length, ULONG offset) {
  if (!stream_) {
    COM_UTILITY_CHECK(0 != m_asynTcpConnection);
    return m_asynTcpConnection->read(operation, length, offset);
  }
  operation->set_window(offset, length);
  if (FAILED(stream_->Read(operation->host_operation()))) throw socket_exception("read error");
  operation->set_pending();
}

void p2p_connection::write(asyn_io_operation* operation, ULONG length, ULONG offset) {
  if (!stream_) {
    COM_UTILITY_CHECK(0 != m_asynTcpConnection);
    return m_asynTcpConnection->write(operation, length, offset);
  }
  operation->set_window(offset, length);
  if (FAILED(stream_->Write(operation->host_operation()))) throw socket_exception("write error");
  operation->set_pending();
}

void p2p_connection::close() {
  if (stream_) stream_->Close();
  if (m_asynTcpConnection) m_asynTcpConnection->close();
}

}  // namespace ovix::skiffen
