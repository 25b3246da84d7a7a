#include "verlon/local_history.h"

#include "common/base/file.h"
#include "common/base/module.h"

namespace ovix::verlon {

std::wstring HistoryPath() {
  return base::ModuleFolder(base::ThisModule()) + L"history.xml";
}

VrnLocalHistory::~VrnLocalHistory() {
  if (newest_ && newest_->changed() && FAILED(newest_->Save())) {
    OutputDebugStringW(L"Verlon: the update history could not be saved.\n");
  }
}

STDMETHODIMP VrnLocalHistory::GetMainProduct(IVrnProductInfo** product) {
  if (!product) return E_POINTER;
  *product = nullptr;
  return com::Guard([&] {
    const std::wstring path = HistoryPath();
    // Each call reads the file afresh; products handed out before keep their own documents.
    auto file = HistoryFile::Load(path, L"Main");
    if (!file) return E_FAIL;
    // An empty file marks the history as begun, as it always has.
    if (!base::FileExists(path)) {
      base::File::Open(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       OPEN_ALWAYS);
    }
    last_product_ = MakeBound<VrnProductInfo>(file->root(), file);
    newest_ = std::move(file);
    return last_product_.CopyTo(product);
  });
}

}  // namespace ovix::verlon
