#include "marlet/core/data_center.h"

#include "marlet/core/log.h"

// This build connects no data center: values are dropped and the exports answer 0.
namespace ovix::marlet {

void ConnectDataCenter() {
  LogInfo(L"data_center", L"no data center in this build");
}

int DataCenterSetInteger(int, int) {
  return 0;
}

int DataCenterSetString(int, const wchar_t*) {
  return 0;
}

void ReleaseDataCenter() {}

}  // namespace ovix::marlet
