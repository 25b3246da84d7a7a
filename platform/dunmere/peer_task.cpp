/*
 * Takes a peer task from not started to failed and hands out the reason once, with both flags
 * under one mutex.
 */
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
  // A call before the start does not mark the event as taken, so the reason is not lost.
  if (!started_ || event_taken_) return std::nullopt;
  event_taken_ = true;
  return options_.network == PeerNetwork::kBitTorrent
             ? "This engine has no BitTorrent network; the task ends without data."
             : "This engine has no eMule network; the task ends without data.";
}

}  // namespace ovix::dunmere
