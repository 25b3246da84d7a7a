#include "common/com/module_lock.h"

#include <atomic>

namespace ovix::com {
namespace {

std::atomic<long> lock_count;
std::atomic<void (*)()> idle_handler;

}  // namespace

void ModuleLock::Acquire() {
  ++lock_count;
}

void ModuleLock::Release() {
  if (--lock_count != 0) return;
  if (const auto handler = idle_handler.load()) handler();
}

long ModuleLock::count() {
  return lock_count;
}

void ModuleLock::SetIdleHandler(void (*handler)()) {
  idle_handler = handler;
}

}  // namespace ovix::com
