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
    // The content objects may also be parts of a client's own object.
    {.clsid = CLSID_VrnMusic,
     .construct = seekra::ConstructMusic,
     .prog_id = L"Seekra.VrnMusic",
     .description = L"VrnMusic Class",
     .construct_inside = seekra::ConstructMusicInside},
    {.clsid = CLSID_VrnLyric,
     .construct = seekra::ConstructLyric,
     .prog_id = L"Seekra.VrnLyric",
     .description = L"VrnLyric Class",
     .construct_inside = seekra::ConstructLyricInside},
    {.clsid = CLSID_VrnMovie,
     .construct = seekra::ConstructMovie,
     .prog_id = L"Seekra.VrnMovie",
     .description = L"VrnMovie Class",
     .construct_inside = seekra::ConstructMovieInside},
    {.clsid = CLSID_VrnSoftware,
     .construct = seekra::ConstructSoftware,
     .prog_id = L"Seekra.VrnSoftware",
     .description = L"VrnSoftware Class",
     .construct_inside = seekra::ConstructSoftwareInside},
    {.clsid = CLSID_VrnResourceEdit,
     .construct = seekra::ConstructResourceEdit,
     .prog_id = L"Seekra.VrnResourceEdit",
     .description = L"VrnResourceEdit Class",
     .construct_inside = seekra::ConstructResourceEditInside},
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
