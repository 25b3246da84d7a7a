#include "haulder/engine/proxy_check.h"

#include <atomic>
#include <memory>
#include <vector>

#include "common/base/handle.h"
#include "common/base/worker.h"
#include "common/com/ptr.h"
#include "common/com/variant.h"
#include "common/interfaces/haulder.h"
#include "haulder/engine/download_engine.h"
#include "haulder/service/download_manager.h"

namespace ovix::haulder {
namespace {

// A worker that ignores its cancel event is not waited for longer than this at the end; its job's
// state is shared, so it may run out later.
constexpr auto kLongestJoin = std::chrono::seconds(30);

// What a worker shares with the main thread: it reads the record and the event and writes the
// result, then `done`.
struct CheckState {
  std::array<uint8_t, kProxyRecordBytes> proxy{};
  base::Event cancel{base::Event::Kind::kManualReset};
  std::atomic<int32_t> result = -1;
  std::atomic<int32_t> done = 0;
};

struct ProxyVerifyJob {
  uint32_t id = 0;
  CVrnDownloadManager* owner = nullptr;
  long cookie = 0;
  std::shared_ptr<CheckState> state = std::make_shared<CheckState>();
  base::Worker thread;
};

std::vector<std::unique_ptr<ProxyVerifyJob>>& Jobs() {
  static std::vector<std::unique_ptr<ProxyVerifyJob>> jobs;
  return jobs;
}

uint32_t last_job_id = 0;

void RunCheck(const std::shared_ptr<CheckState>& state) {
  const DownloadEngineTable* engine = GetDownloadEngine();
  // Without the engine the job is never done, and stays until the process ends.
  if (!engine) return;
  const auto record = ConvertProxyRecord(state->proxy);
  const int32_t verdict = OVIX_ENGINE(*engine, verify_proxy)(record.data(), state->cancel.get());
  state->result.exchange(verdict);
  state->done.exchange(1);
}

}  // namespace

uint32_t StartProxyVerify(CVrnDownloadManager* owner, base::ByteSpan proxy_record, long cookie) {
  if (!owner || proxy_record.size() < kProxyRecordBytes) return 0;
  auto job = std::make_unique<ProxyVerifyJob>();
  job->id = ++last_job_id;
  job->owner = owner;
  job->cookie = cookie;
  if (!job->state->cancel.get()) return 0;
  std::copy_n(proxy_record.begin(), kProxyRecordBytes, job->state->proxy.begin());
  // Listed before its worker runs.
  ProxyVerifyJob& listed = *Jobs().emplace_back(std::move(job));
  if (!listed.thread.Start([state = listed.state](const base::StopToken&) { RunCheck(state); })) {
    Jobs().pop_back();
    return 0;
  }
  return listed.id;
}

bool CancelProxyVerify(uint32_t id) {
  if (id == 0) return false;
  for (const auto& job : Jobs())
    if (job->id == id) return SetEvent(job->state->cancel.get()) != 0;
  return true;
}

void PollProxyVerify() {
  auto& jobs = Jobs();
  for (size_t i = 0; i < jobs.size();) {
    if (jobs[i]->state->done.load() != 1) {
      ++i;
      continue;
    }
    // Out of the list first: a sink may start another check inside the event.
    const std::unique_ptr<ProxyVerifyJob> job = std::move(jobs[i]);
    jobs.erase(jobs.begin() + static_cast<ptrdiff_t>(i));
    // Its worker is at its end and shares what it still touches, so the heartbeat never waits.
    job->thread.StopWithin(std::chrono::milliseconds(0));
    if (job->owner) {
      // A client may let its manager go inside the event.
      const com::Ptr<CVrnDownloadManager> owner(job->owner);
      const uint64_t value =
          uint64_t{job->id} << 32 | static_cast<uint32_t>(job->state->result.load());
      const com::Variant result = com::Variant::Integer(VT_UI8, static_cast<int64_t>(value));
      owner->FireUtilityNotify(vrnUtility_VerifyProxy, result.get(), job->cookie);
    }
  }
}

void DetachProxyVerify(CVrnDownloadManager* manager) {
  for (const auto& job : Jobs()) {
    if (job->owner != manager) continue;
    job->owner = nullptr;
    job->state->cancel.Set();
  }
}

void CancelAndJoinProxyVerify() {
  for (const auto& job : Jobs()) job->state->cancel.Set();
  for (const auto& job : Jobs()) job->thread.StopWithin(kLongestJoin);
}

void DiscardProxyVerifyJobs() {
  // A worker that is still running keeps its state and ends by itself.
  for (const auto& job : Jobs()) job->thread.StopWithin(std::chrono::milliseconds(0));
  Jobs().clear();
}

}  // namespace ovix::haulder
