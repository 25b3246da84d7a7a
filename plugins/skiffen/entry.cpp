// Skiffen.dll: the host takes the plug-in through DllGetClassObject, without registration.

#include "common/com/server.h"
#include "common/com_utility/unknown.h"
#include "plugins/skiffen/plugin.h"

namespace ovix::com {
namespace {

constexpr ClassInfo kClasses[] = {
    {CLSID_IMDataTransfer, com_utility::Construct<skiffen::CIMDataTransfer>},
};

}  // namespace

const ServerInfo& ThisServer() {
  static constexpr ServerInfo kServer = {L"Skiffen", nullptr, kClasses};
  return kServer;
}

}  // namespace ovix::com
