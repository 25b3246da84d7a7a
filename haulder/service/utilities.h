#pragma once

#include <windows.h>

#include <oaidl.h>

#include "common/interfaces/haulder.h"
#include "haulder/engine/download_engine.h"
#include "haulder/tasks/download_task.h"

namespace ovix::haulder {

class CVrnDownloadManager;

// A manager's `InvokeUtility` functions and the eMule server messages it collects on the heartbeat.
// All on the main thread.
class CManagerUtility {
 public:
  CManagerUtility(CVrnDownloadManager& owner, const DownloadEngineTable* engine);

  // False when the function failed or is unknown; `out` is then not to be relied on.
  bool Invoke(vrnDownloadUtility function, const VARIANT& in, VARIANT& out, long cookie);

  // Each heartbeat: from the fifth on, every message that the engine has about the eMule servers
  // goes to the log.
  void PollServerMessages();

 private:
  CVrnDownloadManager& owner_;
  const DownloadEngineTable* engine_;
  ConnectionLog log_;
  uint32_t ticks_ = 0;
};

}  // namespace ovix::haulder
