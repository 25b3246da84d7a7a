#include "marlet/core/com_classes.h"

namespace ovix::marlet {

STDMETHODIMP NetDownloader::AddTask(BSTR, BSTR, long, long* task_id) {
  if (task_id) *task_id = -1;
  return S_FALSE;
}

STDMETHODIMP NetDownloader::GetTask(long, IUnknown** task) {
  if (task) *task = nullptr;
  return S_OK;
}

STDMETHODIMP NetDownloader::PreRelease() {
  return S_OK;
}

}  // namespace ovix::marlet
