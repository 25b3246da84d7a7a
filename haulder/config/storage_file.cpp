#include "haulder/config/storage_file.h"

namespace ovix::haulder {

void CStorageFile::CloseAll() {
  while (!stack_.empty()) stack_.pop_back();
  path_.clear();
  last_result_ = S_OK;
}

bool CStorageFile::CreateRoot(const std::wstring& path, DWORD mode) {
  CloseAll();
  com::Ptr<IStorage> root;
  if (!Store(StgCreateDocfile(path.c_str(), mode, 0, root.put()))) return false;
  stack_.push_back(std::move(root));
  path_ = path;
  return true;
}

bool CStorageFile::OpenRoot(const std::wstring& path, DWORD mode) {
  CloseAll();
  com::Ptr<IStorage> root;
  if (!Store(StgOpenStorage(path.c_str(), nullptr, mode, nullptr, 0, root.put()))) return false;
  stack_.push_back(std::move(root));
  path_ = path;
  return true;
}

bool CStorageFile::CreateSub(const std::wstring& name, bool enter, DWORD mode) {
  if (!Top()) return Store(E_POINTER);
  com::Ptr<IStorage> storage;
  if (!Store(Top()->CreateStorage(name.c_str(), mode, 0, 0, storage.put()))) return false;
  if (enter) stack_.push_back(std::move(storage));
  return true;
}

bool CStorageFile::OpenSub(const std::wstring& name, DWORD mode) {
  if (!Top()) return Store(E_POINTER);
  com::Ptr<IStorage> storage;
  if (!Store(Top()->OpenStorage(name.c_str(), nullptr, mode, nullptr, 0, storage.put())))
    return false;
  stack_.push_back(std::move(storage));
  return true;
}

com::Ptr<IStream> CStorageFile::CreateStreamInTop(const std::wstring& name, DWORD mode) {
  com::Ptr<IStream> stream;
  if (!Top()) {
    Store(E_POINTER);
  } else if (!Store(Top()->CreateStream(name.c_str(), mode, 0, 0, stream.put()))) {
    stream.reset();
  }
  return stream;
}

com::Ptr<IStream> CStorageFile::OpenStreamInTop(const std::wstring& name, DWORD mode) {
  com::Ptr<IStream> stream;
  if (!Top()) {
    Store(E_POINTER);
  } else if (!Store(Top()->OpenStream(name.c_str(), nullptr, mode, 0, stream.put()))) {
    stream.reset();
  }
  return stream;
}

}  // namespace ovix::haulder
