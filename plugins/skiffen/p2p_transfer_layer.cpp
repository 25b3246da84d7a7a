#include "plugins/skiffen/p2p_transfer_layer.h"

#include "common/com_utility/check.h"
#include "common/com_utility/string_setter.h"
#include "plugins/skiffen/comwrapper/com_instance_factory.h"

namespace ovix::skiffen {

std::string p2p_transfer_layer::local_peer_id() {
  std::string peer_id;
  com_utility::CStringSetter setter(peer_id);
  const HRESULT lr = ComInstanceFactory::instance().transfer_layer()->GetLocalPeerId(&setter);
  COM_UTILITY_CHECK(((HRESULT)(lr) >= 0));
  return peer_id;
}

uint16_t p2p_transfer_layer::listen_port() {
  USHORT port = 0;
  const HRESULT lr = ComInstanceFactory::instance().transfer_layer()->GetListenPort(&port);
  COM_UTILITY_CHECK(((HRESULT)(lr) >= 0));
  return port;
}

uint32_t p2p_transfer_layer::layer_value() {
  ULONG value = 0;
  const HRESULT lr = ComInstanceFactory::instance().transfer_layer()->GetLayerValue(&value);
  COM_UTILITY_CHECK(((HRESULT)(lr) >= 0));
  return value;
}

void p2p_transfer_layer::register_sink(IUnknown* sink) {
  const HRESULT lr = ComInstanceFactory::instance().transfer_layer()->RegisterAcceptSink(sink);
  COM_UTILITY_CHECK(((HRESULT)(lr) >= 0));
}

void p2p_transfer_layer::unregister_sink(IUnknown* sink) {
  const HRESULT lr = ComInstanceFactory::instance().transfer_layer()->UnregisterAcceptSink(sink);
  COM_UTILITY_CHECK(((HRESULT)(lr) >= 0));
}

}  // namespace ovix::skiffen
