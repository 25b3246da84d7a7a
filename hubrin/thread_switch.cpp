#include "hubrin/thread_switch.h"

#include <string>

#include "hubrin/cmd_sender.h"
#include "hubrin/log_wrapper.h"

namespace ovix::hubrin {

CThreadSwitch& CThreadSwitch::Instance() {
  // Deliberately never destroyed: operations may still point at it while the process ends.
  static auto* const instance = new CThreadSwitch;
  return *instance;
}

CThreadSwitch::~CThreadSwitch() {
  Close();
  DebugOutput("thread_switch decons! _info_map.size() = " + std::to_string(info_map_.size()));
}

bool CThreadSwitch::Post(SwitchType type, IntegerValues integers, StringValues strings) {
  const CScopeLock lock(lock_);
  auto info = std::make_unique<SwitchInfo>(
      SwitchInfo{.type = type, .integers = std::move(integers), .strings = std::move(strings)});
  CAsynIOOperation* const operation = CreateOperation(0);
  info_map_.emplace(operation, std::move(info));
  operation->simulated = true;
  if (type == SWITCH_PACKAGE_AND_SEND) {
    Log(kLogInfo, "[INFO]CThreadSwitch::PreparePackageAndSend, operation_ptr is %08x",
        Address(operation));
  }
  return PostOperation(operation);
}

void CThreadSwitch::HandleIOComplete(CAsynIOOperation* operation) {
  std::unique_ptr<SwitchInfo> info;
  {
    const CScopeLock lock(lock_);
    const auto found = info_map_.find(operation);
    if (found != info_map_.end()) {
      info = std::move(found->second);
      info_map_.erase(found);
    }
  }
  DeleteOperation(operation);
  if (!info) return;

  Log(kLogInfo, "the thread id is: %d", static_cast<int>(GetCurrentThreadId()));
  switch (info->type) {
    case SWITCH_PACKAGE:
      CCmdSender::Instance().Package(info->integers, info->strings);
      break;
    case SWITCH_SEND:
      CCmdSender::Instance().Send();
      break;
    case SWITCH_PACKAGE_AND_SEND:
      CCmdSender::Instance().Package(info->integers, info->strings);
      CCmdSender::Instance().Send();
      break;
    case SWITCH_STOP:
      stopping_ = true;
      break;
  }
  if (!stopping_) return;

  const CScopeLock lock(lock_);
  if (!info_map_.empty()) {
    Log(kLogWarning,
        "[WARN]CThreadSwitch::HandleIOComplete, m_bStopping is true, _info_map is not empty, "
        "complete io operation is %08x, left %d op",
        Address(operation), static_cast<int>(info_map_.size()));
  } else {
    Log(kLogInfo,
        "[INFO]CThreadSwitch::HandleIOComplete, m_bStopping is true, _info_map is empty, create "
        "OP_NOTIFY_EXIT IO operation");
  }
  // The maker lets go of the operation when it goes, and the thread frees it at dispatch.
  CNullCompMaker maker;
  CAsynIOOperation* const exit = maker.CreateOperation(0);
  exit->type = OP_NOTIFY_EXIT;
  exit->simulated = true;
  PostOperation(exit);
}

void CThreadSwitch::Close() {
  const CScopeLock lock(lock_);
  for (auto& [operation, info] : info_map_) DeleteOperation(operation);
  info_map_.clear();
}

}  // namespace ovix::hubrin
