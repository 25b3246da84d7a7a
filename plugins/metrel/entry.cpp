// Metrel.dll: the engine takes the plug-in through DllGetClassObject, without registration.

#include "common/com/server.h"
#include "plugins/metrel/plugin.h"

namespace ovix::com {
namespace {

constexpr ClassInfo kClasses[] = {
    {CLSID_MetrelPlugin, com_utility::Construct<metrel::CDownloadLibPlugin>},
};

}  // namespace

const ServerInfo& ThisServer() {
  static constexpr ServerInfo kServer = {L"Metrel", nullptr, kClasses};
  return kServer;
}

}  // namespace ovix::com
