#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/dunmere/ed2k_link.h"

namespace ovix::dunmere {

// The eMule servers that a user added, for this run of the engine. Any thread may call it.
class ServerList {
 public:
  static constexpr size_t kMostServers = 1000;

  struct Server {
    uint32_t id = 0;
    Ed2kServerLink address;
    std::string name;
    uint32_t priority = 0;
  };

  // The id, the one it had when the address is listed already, or 0 when the list is full or the
  // address is not one.
  uint32_t Add(const Ed2kServerLink& address, std::string name);
  bool Remove(uint32_t id);
  bool SetPriority(uint32_t id, uint32_t priority);
  std::optional<Server> Find(uint32_t id) const;
  std::vector<Server> servers() const;

 private:
  mutable std::mutex mutex_;
  uint32_t last_id_ = 0;
  std::vector<Server> servers_;
};

}  // namespace ovix::dunmere
