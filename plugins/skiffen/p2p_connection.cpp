#include "plugins/skiffen/p2p_connection.h"

#include "common/com_utility/check.h"

namespace ovix::skiffen {

p2p_connection::p2p_connection(com::Ptr<IAsynTcpConnection> connection, int tcp_flag) {
  COM_UTILITY_CHECK(C_TYPE_TCP == tcp_flag);
  m_asynTcpConnection = std::make_unique<asyn_tcp_device>(std::move(connection));
}

void p2p_connection::connect(const std::string& host, uint16_t port, asyn_io_operation* operation,
                             ULONG flags) {
  COM_UTILITY_CHECK(0 != m_asynTcpConnection);
  m_asynTcpConnection->connect(host, port, operation, flags);
}

void p2p_connection::read(asyn_io_operation* operation, ULONG length, ULONG offset) {
  COM_UTILITY_CHECK(0 != m_asynTcpConnection);
  m_asynTcpConnection->read(operation, length, offset);
}

void p2p_connection::write(asyn_io_operation* operation, ULONG length, ULONG offset) {
  COM_UTILITY_CHECK(0 != m_asynTcpConnection);
  m_asynTcpConnection->write(operation, length, offset);
}

void p2p_connection::close() {
  if (m_asynTcpConnection) m_asynTcpConnection->close();
}

}  // namespace ovix::skiffen
