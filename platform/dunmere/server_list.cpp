#include "platform/dunmere/server_list.h"

#include <algorithm>

namespace ovix::dunmere {

uint32_t ServerList::Add(const Ed2kServerLink& address, std::string name) {
  if (!IsServerHost(address.host) || address.port == 0) return 0;
  const std::lock_guard lock(mutex_);
  for (const Server& server : servers_)
    if (server.address.host == address.host && server.address.port == address.port)
      return server.id;
  if (servers_.size() >= kMostServers) return 0;
  servers_.push_back({++last_id_, address, std::move(name), 0});
  return last_id_;
}

bool ServerList::Remove(uint32_t id) {
  const std::lock_guard lock(mutex_);
  return std::erase_if(servers_, [&](const Server& server) { return server.id == id; }) > 0;
}

bool ServerList::SetPriority(uint32_t id, uint32_t priority) {
  const std::lock_guard lock(mutex_);
  for (Server& server : servers_) {
    if (server.id != id) continue;
    server.priority = priority;
    return true;
  }
  return false;
}

std::optional<ServerList::Server> ServerList::Find(uint32_t id) const {
  const std::lock_guard lock(mutex_);
  for (const Server& server : servers_)
    if (server.id == id) return server;
  return std::nullopt;
}

std::vector<ServerList::Server> ServerList::servers() const {
  const std::lock_guard lock(mutex_);
  return servers_;
}

}  // namespace ovix::dunmere
