// Haulder.exe, the download service: a COM local server.

#include <windows.h>

#include "common/com/object.h"
#include "common/com/server.h"
#include "common/interfaces/haulder.h"
#include "haulder/service/download_service.h"
#include "haulder/service/server_main.h"

namespace ovix::com {
namespace {

// {F87874BC-A67C-4B94-9855-569D84C93E90}
constexpr GUID kAppId = {
    0xF87874BC, 0xA67C, 0x4B94, {0x98, 0x55, 0x56, 0x9D, 0x84, 0xC9, 0x3E, 0x90}};

constexpr ClassInfo kClasses[] = {
    {CLSID_VrnDownloadService, Construct<haulder::CVrnDownloadService>,
     L"Pellcourt.VrnDownloadService", L"VrnDownloadService Class"},
};

}  // namespace

const ServerInfo& ThisServer() {
  static constexpr ServerInfo kServer = {L"Pellcourt", &kAppId, kClasses};
  return kServer;
}

}  // namespace ovix::com

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, wchar_t*, int) {
  return ovix::haulder::RunServer(instance);
}
