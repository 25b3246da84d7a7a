// Verlon.dll: the update history objects and the update-check request.

#include "common/com/server.h"

#include "verlon/local_history.h"
#include "verlon/pack_info.h"
#include "verlon/pack_list.h"
#include "verlon/product_enum.h"
#include "verlon/product_info.h"
#include "verlon/update_protocol.h"

namespace ovix::com {
namespace {

using namespace verlon;

constexpr ClassInfo kClasses[] = {
    {CLSID_VrnLocalHistory, Construct<VrnLocalHistory>, L"Verlon.VrnVerlon", L"VrnVerlon Class"},
    {CLSID_VrnProductInfo, Construct<VrnProductInfo>, L"Verlon.VrnProductInfo",
     L"VrnProductInfo Class"},
    {CLSID_VrnPackList, Construct<VrnPackList>, L"Verlon.VrnPackEnum", L"VrnPackEnum Class"},
    {CLSID_VrnProductEnum, Construct<VrnProductEnum>, L"Verlon.VrnSubProductEnum",
     L"VrnSubProductEnum Class"},
    {CLSID_VrnPackInfo, Construct<VrnPackInfo>, L"Verlon.VrnPackInfo", L"VrnPackInfo Class"},
    {CLSID_VrnUpdateProtocol, Construct<VrnUpdateProtocol>, L"Verlon.VrnUpdateProtocol",
     L"VrnUpdateProtocol Class"},
};

}  // namespace

const ServerInfo& ThisServer() {
  static constexpr ServerInfo kServer = {L"Verlon", &LIBID_VerlonLib, kClasses};
  return kServer;
}

}  // namespace ovix::com
