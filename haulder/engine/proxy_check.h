#pragma once

#include <cstdint>

#include "common/base/bytes.h"

namespace ovix::haulder {

class CVrnDownloadManager;

// Checks of a proxy, each on a worker of its own, reported to the manager that asked on the next
// heartbeat. The list of checks and their owners belong to the main thread.

inline constexpr size_t kProxyRecordBytes = 1544;

// The job's id, from 1 up, or 0 when nothing was started.
uint32_t StartProxyVerify(CVrnDownloadManager* owner, base::ByteSpan proxy_record, long cookie);
// Asks the engine to cut the check short; an unknown id succeeds, id 0 fails.
bool CancelProxyVerify(uint32_t id);
// Reports and forgets every finished check, in the order they were started.
void PollProxyVerify();
// The manager goes: its checks are cancelled and never reported.
void DetachProxyVerify(CVrnDownloadManager* manager);
// Before the engine stops: every check is cancelled and its worker waited for.
void CancelAndJoinProxyVerify();
// At the end of the process.
void DiscardProxyVerifyJobs();

}  // namespace ovix::haulder
