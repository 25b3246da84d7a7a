// Metrel.dll: the engine takes the plug-in through DllGetClassObject, without registration.

#include "common/com/server.h"
#include "plugins/metrel/plugin.h"

namespace ovix::com {
namespace {

constexpr CLSID kMetrelPlugin = {
    0xD885B6B4, 0x39CB, 0x48E8, {0xB7, 0x67, 0x90, 0xFC, 0x52, 0xC2, 0x1E, 0xE0}};

constexpr ClassInfo kClasses[] = {
    {kMetrelPlugin, com_utility::Construct<metrel::CDownloadLibPlugin>},
};

}  // namespace

const ServerInfo& ThisServer() {
  static constexpr ServerInfo kServer = {L"Metrel", nullptr, kClasses};
  return kServer;
}

}  // namespace ovix::com
