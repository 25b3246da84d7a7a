// Tallo.dll: the engine takes the plug-in through DllGetClassObject, without registration.

#include "common/com/server.h"
#include "plugins/tallo/plugin.h"

namespace ovix::com {
namespace {

constexpr ClassInfo kClasses[] = {
    {CLSID_TalloPlugin, com_utility::Construct<tallo::CDownloadLibPlugin>},
};

}  // namespace

const ServerInfo& ThisServer() {
  static constexpr ServerInfo kServer = {L"Tallo", nullptr, kClasses};
  return kServer;
}

}  // namespace ovix::com
