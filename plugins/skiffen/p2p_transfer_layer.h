#pragma once

#include <windows.h>

#include <unknwn.h>

#include <cstdint>
#include <string>

namespace ovix::skiffen {

// The host's transfer layer: this peer's id and listen port, and the sink for inbound streams. A
// failed host call is a logic error.
namespace p2p_transfer_layer {

// Empty when the layer gives none.
std::string local_peer_id();
uint16_t listen_port();
uint32_t layer_value();
void register_sink(IUnknown* sink);
void unregister_sink(IUnknown* sink);

}  // namespace p2p_transfer_layer
}  // namespace ovix::skiffen
