// Seekra's classes. Clients take VrnSeekra from DllGetClassObject without registration; the
// registration is for those that create the classes through COM.

#include "common/com/server.h"
#include "common/interfaces/seekra.h"
#include "seekra/content_objects.h"
#include "seekra/thread_manager.h"
#include "seekra/vrn_seekra.h"

namespace ovix::com {
namespace {

constexpr ClassInfo kClasses[] = {
    {CLSID_VrnSeekra, seekra::ConstructSeekra, L"Seekra.VrnSeekra", L"VrnSeekra Class"},
    {CLSID_ThreadManager, seekra::ConstructThreadManager, L"Seekra.ThreadManager",
     L"ThreadManager Class"},
    {CLSID_VrnMusic, seekra::ConstructMusic, L"Seekra.VrnMusic", L"VrnMusic Class"},
    {CLSID_VrnLyric, seekra::ConstructLyric, L"Seekra.VrnLyric", L"VrnLyric Class"},
    {CLSID_VrnMovie, seekra::ConstructMovie, L"Seekra.VrnMovie", L"VrnMovie Class"},
    {CLSID_VrnSoftware, seekra::ConstructSoftware, L"Seekra.VrnSoftware", L"VrnSoftware Class"},
    {CLSID_VrnResourceEdit, seekra::ConstructResourceEdit, L"Seekra.VrnResourceEdit",
     L"VrnResourceEdit Class"},
};

// {7773D053-CD15-43B0-8178-935AC35ED605}
constexpr GUID kAppId = {
    0x7773d053, 0xcd15, 0x43b0, {0x81, 0x78, 0x93, 0x5a, 0xc3, 0x5e, 0xd6, 0x05}};

}  // namespace

const ServerInfo& ThisServer() {
  static constexpr ServerInfo kServer = {L"Seekra", &kAppId, kClasses};
  return kServer;
}

}  // namespace ovix::com
