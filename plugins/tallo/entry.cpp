// Tallo.dll: the engine takes the plug-in through DllGetClassObject, without registration.

#include "common/com/server.h"
#include "plugins/tallo/plugin.h"

namespace ovix::com {
namespace {

constexpr CLSID kTalloPlugin = {
    0x174583A8, 0xCA6D, 0x4D16, {0x96, 0xEC, 0x7B, 0x9C, 0x03, 0xB8, 0x69, 0x56}};

constexpr ClassInfo kClasses[] = {
    {kTalloPlugin, com_utility::Construct<tallo::CDownloadLibPlugin>},
};

}  // namespace

const ServerInfo& ThisServer() {
  static constexpr ServerInfo kServer = {L"Tallo", nullptr, kClasses};
  return kServer;
}

}  // namespace ovix::com
