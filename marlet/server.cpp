// Marlet's COM classes, for DllGetClassObject and the registration.

#include "common/com/server.h"

#include "marlet/core/com_classes.h"

namespace ovix::com {
namespace {

// The AppID "marlet".
constexpr GUID kAppId = {
    0x7C1F52D0, 0x3B8E, 0x4A57, {0x9E, 0x61, 0x2D, 0x4B, 0x80, 0x1C, 0x55, 0xA3}};

constexpr ClassInfo kClasses[] = {
    // The download client may also be a part of another object.
    {.clsid = CLSID_NetDownloader,
     .construct = Construct<marlet::NetDownloader>,
     .prog_id = L"marlet.NetDownloader",
     .description = L"NetDownloader Class",
     .construct_inside = ConstructInside<marlet::NetDownloader>},
    {CLSID_FakePluginManager, Construct<marlet::FakePluginManager>, L"marlet.FakePluginManager",
     L"FakePluginManager Class"},
};

}  // namespace

const ServerInfo& ThisServer() {
  static constexpr ServerInfo kServer = {L"marlet", &kAppId, kClasses};
  return kServer;
}

}  // namespace ovix::com
