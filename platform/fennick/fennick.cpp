// Fennick: the live-update control. This build of the suite has no update service, so a check says
// so and the silent update finds nothing to do.

#include "common/interfaces/fennick.h"

#include <string>

#include "common/com/object.h"
#include "common/com/server.h"

namespace ovix::fennick {
namespace {

class CFennick : public com::Object<IFennick> {
 public:
  STDMETHODIMP Initialize(const WCHAR* product, const WCHAR* program_path, LONG* status) override {
    if (status) *status = 0;
    if (!product || !program_path) return E_POINTER;
    return com::Guard([&] {
      product_ = product;
      return S_OK;
    });
  }

  STDMETHODIMP CheckUpdate() override {
    const std::wstring title = product_.empty() ? L"检查更新" : product_ + L" 检查更新";
    MessageBoxW(GetActiveWindow(), L"此版本没有更新服务，无法检查更新。", title.c_str(),
                MB_OK | MB_ICONINFORMATION);
    return S_OK;
  }

  STDMETHODIMP SilentUpdate() override { return S_FALSE; }

 private:
  std::wstring product_;
};

constexpr com::ClassInfo kClasses[] = {
    {.clsid = CLSID_Fennick, .construct = com::Construct<CFennick>},
};

}  // namespace
}  // namespace ovix::fennick

namespace ovix::com {

const ServerInfo& ThisServer() {
  static constexpr ServerInfo kServer = {L"Fennick", nullptr, fennick::kClasses};
  return kServer;
}

}  // namespace ovix::com
