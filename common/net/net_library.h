#pragma once

#include <initializer_list>
#include <string_view>

#include "common/base/module.h"
#include "common/interfaces/sondrel.h"

namespace ovix::net {

// clang-format off
#define OVIX_SONDREL_FUNCTIONS(X) \
  X(VrnSktSocket)                 \
  X(VrnSktAttach)                 \
  X(VrnSktConnect)                \
  X(VrnSktConnectEx)              \
  X(VrnSktSend)                   \
  X(VrnSktRecv)                   \
  X(VrnSktClose)                  \
  X(VrnSktSetProxy)               \
  X(VrnSktGetOpt)                 \
  X(VrnSktSetOpt)                 \
  X(VrnGetHostByName)             \
  X(VrnGetHostByNameEx)           \
  X(VrnNetOpen)                   \
  X(VrnNetOpenUrl)                \
  X(VrnNetConnect)                \
  X(VrnNetReadFile)               \
  X(VrnNetWriteFile)              \
  X(VrnNetQueryOption)            \
  X(VrnNetSetOption)              \
  X(VrnNetCloseHandle)            \
  X(VrnHttpOpenRequest)           \
  X(VrnHttpAddRequestHeaders)     \
  X(VrnHttpSendRequest)           \
  X(VrnHttpEndRequest)            \
  X(VrnHttpQueryInfo)             \
  X(VrnZip)                       \
  X(VrnUnZip)
// clang-format on

// The network library Sondrel.Dll, loaded by name and bound by name. Each client keeps one for
// its process and says which functions it can do without.
class NetLibrary {
 public:
  // Loaded only when every function but the `optional` ones was found.
  explicit NetLibrary(std::initializer_list<std::string_view> optional);

  NetLibrary(const NetLibrary&) = delete;
  NetLibrary& operator=(const NetLibrary&) = delete;

  // Test before each call: when false, every function is null.
  bool loaded() const { return static_cast<bool>(module_); }

#define OVIX_DECLARE(name) decltype(&::name) name = nullptr;
  OVIX_SONDREL_FUNCTIONS(OVIX_DECLARE)
#undef OVIX_DECLARE

 private:
  base::UniqueModule module_;
};

}  // namespace ovix::net
