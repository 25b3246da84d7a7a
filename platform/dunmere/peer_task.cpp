#include "platform/dunmere/peer_task.h"

#include "common/interfaces/dunmere.h"

namespace ovix::dunmere {

void PeerTask::Start() {
  const std::lock_guard lock(mutex_);
  started_ = true;
}

int32_t PeerTask::state() const {
  const std::lock_guard lock(mutex_);
  return started_ ? kStateFailed : 0;
}

std::optional<std::string> PeerTask::TakeEvent() {
  const std::lock_guard lock(mutex_);
  if (!started_ || event_taken_) return std::nullopt;
  event_taken_ = true;
  return options_.network == PeerNetwork::kBitTorrent
             ? "This engine has no BitTorrent network; the task ends without data."
             : "This engine has no eMule network; the task ends without data.";
}

void PeerTask::SetWanted(const std::vector<uint32_t>& indexes) {
  const std::lock_guard lock(mutex_);
  options_.wanted.assign(options_.file_sizes.size(), false);
  for (const uint32_t index : indexes)
    if (index < options_.wanted.size()) options_.wanted[index] = true;
}

bool PeerTask::wanted(size_t index) const {
  const std::lock_guard lock(mutex_);
  return index < options_.wanted.size() && options_.wanted[index];
}

}  // namespace ovix::dunmere
