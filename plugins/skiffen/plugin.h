#pragma once

#include <windows.h>

#include "common/com/ptr.h"
#include "common/com_utility/unknown.h"
#include "common/interfaces/engine_plugin.h"
#include "common/interfaces/skiffen.h"

namespace ovix::skiffen {

// Skiffen's one object: the engine plug-in that the host loads, and the transfer interface that
// the host's program calls. The transfer methods may come on any thread; they hand their work to
// the frame thread as task messages. Their result only says whether the request was taken: what
// the transfer does reaches the caller's notify window.
class CIMDataTransfer : public com_utility::Implements<com_utility::CUnknownMultiThread,
                                                       IIMDataTransfer, IDownloadLibPlugin> {
 public:
  ~CIMDataTransfer() override;

  // The transfer interface also serves as the object's IUnknown, so a host that asks the class
  // factory or the object for IID_IUnknown gets the pointer it compares with the registered one.
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;

  // IDownloadLibPlugin
  STDMETHODIMP GetPluginInfo(void**) override { return S_OK; }
  STDMETHODIMP InitPlugin(IPluginHost* host) override;
  STDMETHODIMP UninitPlugin() override;
  STDMETHODIMP QueryPluginFlag() override { return S_OK; }

  // IIMDataTransfer
  STDMETHODIMP GetConfig(tagSTRING session, tagSTRING key, IStringSetter* val) override;
  STDMETHODIMP SetConfig(tagSTRING session, tagSTRING key, tagSTRING val) override;
  STDMETHODIMP InitRecv(tagSTRING sender_ip, USHORT sender_port, tagSTRING sender_peerid,
                        ULONG sender_peer_ability, tagSTRING superNodeHost, USHORT superNodePort,
                        tagSTRING relayServerHost, USHORT relayServerPort, tagSTRING tcid,
                        ULONGLONG file_size, tagSTRING save_path, ULONG notify_hwnd,
                        ULONG* task_id) override;
  STDMETHODIMP StartDownloadRelay(ULONG task_id, tagSTRING relay_host, USHORT relay_port,
                                  tagSTRING localPeerID, ULONG localSessionKey,
                                  tagSTRING remotePeerID, ULONG remoteSessionKey) override;
  STDMETHODIMP StartRecv(ULONG task_id) override;
  STDMETHODIMP PauseRecv(ULONG task_id) override;
  STDMETHODIMP TerminateRecv(ULONG task_id) override;
  STDMETHODIMP RegisterTask(tagSTRING file_path, IStringSetter* tcid, ULONGLONG* file_size,
                            ULONG notify_hwnd, ULONG task_id, tagSTRING user_name) override;
  STDMETHODIMP UnRegisterTask(ULONG task_id) override;
  STDMETHODIMP Connect(tagSTRING receiver_ip, USHORT receiver_port, tagSTRING receiver_peerid,
                       ULONG receiver_peer_ability, tagSTRING superNodeHost, USHORT superNodePort,
                       tagSTRING relayServerHost, USHORT relayServerPort, ULONG task_id,
                       tagSTRING user_name) override;
  STDMETHODIMP StartUploadRelay(ULONG task_id, tagSTRING relay_host, USHORT relay_port,
                                tagSTRING localPeerID, ULONG localSessionKey,
                                tagSTRING remotePeerID, ULONG remoteSessionKey) override;

 private:
  com::Ptr<IDownloadLibEvents> events_;
  // Held by the host-service factory; not counted here.
  IPluginHost* host_ = nullptr;
  bool sink_registered_ = false;
};

}  // namespace ovix::skiffen
