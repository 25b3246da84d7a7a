#pragma once

#include <windows.h>

#include <objbase.h>

#include <string>
#include <vector>

#include "common/com/ptr.h"

namespace ovix::haulder {

// One compound file, with the storages entered below its root as a stack: streams are opened in
// the storage on top. It keeps the result of its last call.
class CStorageFile {
 public:
  CStorageFile() = default;
  CStorageFile(const CStorageFile&) = delete;
  CStorageFile& operator=(const CStorageFile&) = delete;
  ~CStorageFile() { CloseAll(); }

  void CloseAll();
  bool CreateRoot(const std::wstring& path, DWORD mode);
  bool OpenRoot(const std::wstring& path, DWORD mode);
  bool CreateSub(const std::wstring& name, bool enter, DWORD mode);
  bool OpenSub(const std::wstring& name, DWORD mode);
  com::Ptr<IStream> CreateStreamInTop(const std::wstring& name, DWORD mode);
  com::Ptr<IStream> OpenStreamInTop(const std::wstring& name, DWORD mode);

  IStorage* Top() const { return stack_.empty() ? nullptr : stack_.back().get(); }
  bool IsOpen() const { return !stack_.empty(); }
  IStorage* Root() const { return stack_.empty() ? nullptr : stack_.front().get(); }
  size_t stack_depth() const { return stack_.size(); }
  HRESULT last_result() const { return last_result_; }
  const std::wstring& path() const { return path_; }

 private:
  bool Store(HRESULT result) {
    last_result_ = result;
    return SUCCEEDED(result);
  }

  std::wstring path_;
  std::vector<com::Ptr<IStorage>> stack_;
  HRESULT last_result_ = S_OK;
};

}  // namespace ovix::haulder
