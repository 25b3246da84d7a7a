// Skiffen.dll: the host takes the plug-in through DllGetClassObject. Registration writes only the
// AppID and the type library: the class has no ProgID, so no CLSID key is written.

#include "common/com/server.h"
#include "common/com_utility/unknown.h"
#include "plugins/skiffen/plugin.h"

namespace ovix::com {
namespace {

// The AppID "Skiffen".
constexpr GUID kAppId = {
    0xFC7E16E3, 0xBDC4, 0x4C92, {0xA2, 0xAC, 0x71, 0xE1, 0x04, 0xE5, 0xD5, 0xC4}};

constexpr ClassInfo kClasses[] = {
    {CLSID_IMDataTransfer, com_utility::Construct<skiffen::CIMDataTransfer>},
};

}  // namespace

const ServerInfo& ThisServer() {
  static constexpr ServerInfo kServer = {L"Skiffen", &kAppId, kClasses};
  return kServer;
}

}  // namespace ovix::com
