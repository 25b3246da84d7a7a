// Callwire.dll: asynchronous requests over raw TCP.

#include "common/com/server.h"

#include "callwire/async_rpc.h"

namespace ovix::com {
namespace {

constexpr ClassInfo kClasses[] = {
    {CLSID_VrnAsyncRPC, Construct<callwire::CVrnAsyncRPC>, L"Callwire.VrnAsyncRPC",
     L"VrnAsyncRPC Class"},
};

}  // namespace

const ServerInfo& ThisServer() {
  static constexpr ServerInfo kServer = {L"Callwire", &LIBID_CallwireLib, kClasses};
  return kServer;
}

}  // namespace ovix::com
