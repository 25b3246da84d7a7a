// The peer-id library: hands out this machine's stored peer id, the one the download engine uses.

#include "common/interfaces/tessik.h"

#include "common/base/peer_id.h"
#include "common/com/object.h"
#include "common/com/server.h"

namespace ovix::com {
namespace {

class CVrnPeerId : public Object<IVrnPeerId> {
 public:
  STDMETHODIMP GetPeerId(LONG /*product*/, char* buffer, LONG* length) override {
    if (!buffer || !length) return E_POINTER;
    return Guard([&] {
      const std::optional<std::string> id = base::MachinePeerId();
      if (!id) return E_FAIL;
      if (*length < static_cast<LONG>(id->size())) return E_NOT_SUFFICIENT_BUFFER;
      id->copy(buffer, id->size());
      *length = static_cast<LONG>(id->size());
      return S_OK;
    });
  }
};

constexpr ClassInfo kClasses[] = {
    {CLSID_VrnPeerId, Construct<CVrnPeerId>},
};

}  // namespace

const ServerInfo& ThisServer() {
  static constexpr ServerInfo kServer = {L"Tessik", nullptr, kClasses};
  return kServer;
}

}  // namespace ovix::com
