#include "common/net/net_library.h"

#include <algorithm>

namespace ovix::net {

NetLibrary::NetLibrary(std::initializer_list<std::string_view> optional)
    : module_(LoadLibraryW(L"Sondrel.Dll")) {
  if (!module_) return;
  bool complete = true;
  const auto bind = [&](const char* name, auto& function) {
    if (!base::BindExport(module_.get(), name, function) && !std::ranges::count(optional, name)) {
      complete = false;
    }
  };
#define OVIX_BIND(name) bind(#name, name);
  OVIX_SONDREL_FUNCTIONS(OVIX_BIND)
#undef OVIX_BIND
  if (complete) return;
#define OVIX_CLEAR(name) name = nullptr;
  OVIX_SONDREL_FUNCTIONS(OVIX_CLEAR)
#undef OVIX_CLEAR
  module_.reset();
}

}  // namespace ovix::net
