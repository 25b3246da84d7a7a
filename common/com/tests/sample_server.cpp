// The smallest complete COM server.

#include "common/com/connection_point.h"
#include "common/com/dual.h"
#include "common/com/server.h"
#include "common/com/tests/sample.h"

namespace ovix::com {
namespace {

class CCounter : public Object<Dual<ICounter>, EventSource<ICounterEvents>> {
 public:
  STDMETHODIMP Add(LONG amount, LONG* total) override {
    if (!total) return E_POINTER;
    return Guard([&] {
      *total = total_ += amount;
      for (const auto& sink : sinks()) sink->Changed(total_);
      return S_OK;
    });
  }

 private:
  LONG total_ = 0;
};

constexpr ClassInfo kClasses[] = {
    {CLSID_Counter, Construct<CCounter>, L"Sample.Counter", L"Counter Class"},
};

}  // namespace

const ServerInfo& ThisServer() {
  static constexpr ServerInfo kServer = {L"Sample", &LIBID_SampleLib, kClasses};
  return kServer;
}

}  // namespace ovix::com
