#include "common/com/dual.h"

#include "common/com/server.h"

namespace ovix::com {

Ptr<ITypeInfo> LoadTypeInfo(REFIID iid) {
  Ptr<ITypeInfo> info;
  if (const Ptr<ITypeLib> library = LoadOwnTypeLibrary()) {
    library->GetTypeInfoOfGuid(iid, info.put());
  }
  return info;
}

}  // namespace ovix::com
