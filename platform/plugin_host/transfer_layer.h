#pragma once

#include <winsock2.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/com/object.h"
#include "common/interfaces/engine_plugin.h"
#include "platform/plugin_host/frame_thread.h"

namespace ovix::plugin_host {

// The transfer layer over plain TCP. It listens for peers, shows each new stream's first bytes to
// the registered accept sinks on the frame thread and hands the stream, those bytes unread, to the
// first that claims it. Streams it makes itself connect straight to the address given.
class TransferLayer : public com::Object<IP2pTransferLayer, IP2pTransferLayer2> {
 public:
  // Listens on `address` (any when empty) and `port` (any when 0).
  TransferLayer(std::string peer_id, std::shared_ptr<FrameThread> frame,
                const std::string& address = {}, uint16_t port = 0);
  ~TransferLayer() override;

  // Ends the listener and drops the sinks: on the frame thread, before the plug-ins' code goes.
  void Stop();

  // IP2pTransferLayer
  STDMETHODIMP Reserved3() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved4() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved5() override { return E_NOTIMPL; }
  STDMETHODIMP GetLayerValue(ULONG* value) override;
  STDMETHODIMP Reserved7() override { return E_NOTIMPL; }
  STDMETHODIMP GetListenPort(USHORT* port) override;
  STDMETHODIMP Reserved9() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved10() override { return E_NOTIMPL; }
  STDMETHODIMP GetLocalPeerId(IStringSetter* peer_id) override;
  STDMETHODIMP Reserved12() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved13() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved14() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved15() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved16() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved17() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved18() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved19() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved20() override { return E_NOTIMPL; }
  STDMETHODIMP RegisterAcceptSink(IUnknown* sink) override;
  STDMETHODIMP UnregisterAcceptSink(IUnknown* sink) override;

  // IP2pTransferLayer2; its first slots answer as those above do.
  STDMETHODIMP Reserved21() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved22() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved23() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved24() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved25() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved6() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved8() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved11() override { return E_NOTIMPL; }
  STDMETHODIMP CreateConnection(tagSTRING peer_id, ULONG peer_ability, tagSTRING super_node_host,
                                USHORT super_node_port, tagSTRING relay_host, USHORT relay_port,
                                ULONG expected_data, IP2pConnection** connection) override;

 private:
  // What the listener's thread shares with the frame thread; the layer itself may go first.
  struct Inbound {
    std::atomic<bool> stopping = false;
    // Touched on the frame thread only.
    std::vector<com::Ptr<IP2pAcceptSink>> sinks;
    // On the frame thread.
    void Offer(SOCKET socket, const std::string& first_bytes);
  };

  void Listen();

  const std::string peer_id_;
  const std::shared_ptr<FrameThread> frame_;
  SOCKET listener_ = INVALID_SOCKET;
  uint16_t port_ = 0;
  const std::shared_ptr<Inbound> inbound_ = std::make_shared<Inbound>();
  std::thread thread_;
};

}  // namespace ovix::plugin_host
