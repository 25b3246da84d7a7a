#include "common/com/create.h"

#include "common/base/module.h"

namespace ovix::com {

HMODULE CreateObjectFromDll(const std::wstring& path, REFCLSID clsid, REFIID iid, void** out) {
  *out = nullptr;
  base::UniqueModule library(LoadLibraryW(path.c_str()));
  decltype(&DllGetClassObject) get_class_object = nullptr;
  if (!library || !base::BindExport(library.get(), "DllGetClassObject", get_class_object)) {
    return nullptr;
  }
  Ptr<IClassFactory> factory;
  get_class_object(clsid, IID_IClassFactory, factory.put_void());
  if (factory) factory->CreateInstance(nullptr, iid, out);
  return *out ? library.release() : nullptr;
}

}  // namespace ovix::com
