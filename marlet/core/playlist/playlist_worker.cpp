#include "marlet/core/playlist/playlist_worker.h"

#include <atomic>
#include <deque>
#include <mutex>

#include "common/base/content_id.h"
#include "common/base/file.h"
#include "common/base/format.h"
#include "common/base/handle.h"
#include "common/base/module.h"
#include "common/base/text.h"
#include "common/com/apartment.h"
#include "common/com/bstr.h"
#include "common/interfaces/peltrix.h"
#include "marlet/core/playlist/play_item_prop.h"

namespace ovix::marlet {
namespace {

// The probe takes an ANSI path of at most this many bytes with its terminator.
constexpr size_t kMaxProbePath = 2083;

struct Job {
  int32_t item_id;
  std::wstring path;
  std::unique_ptr<ItemInfoRequest> request;
};

// Loaded on first use and kept for the process, as threads of any panel may call into it.
peltrix::ProbeFunction* LoadProbe() {
  static peltrix::ProbeFunction* const probe = [] {
    const std::wstring path = base::ProgramFolder() + base::ToWide(peltrix::kLibraryName, CP_ACP);
    const HMODULE library = LoadLibraryW(path.c_str());
    peltrix::ProbeFunction* function = nullptr;
    if (library) base::BindExport(library, peltrix::kProbeExport, function);
    return function;
  }();
  return probe;
}

std::wstring Bounded(std::wstring_view text, size_t limit) {
  return std::wstring(base::CutText(text, limit));
}

}  // namespace

struct PlaylistWorker::Shared {
  std::mutex mutex;
  std::deque<Job> jobs;
  base::UniqueHandle semaphore{CreateSemaphoreW(nullptr, 0, 0x7FFFFFFF, nullptr)};
  peltrix::ProbeFunction* probe = nullptr;
  std::atomic<HWND> owner = nullptr;

  // Nothing once a stop is requested. The semaphore counts jobs that a stop may have dropped.
  std::optional<Job> Pop(const base::StopToken& stop) {
    while (stop.WaitFor(semaphore.get())) {
      const std::lock_guard lock(mutex);
      if (jobs.empty()) continue;
      Job job = std::move(jobs.front());
      jobs.pop_front();
      return job;
    }
    return std::nullopt;
  }

  template <class Owned>
  void Post(UINT message, int32_t item_id, Owned& owned) {
    if (!IsWindow(owner)) return;
    const auto lparam = reinterpret_cast<LPARAM>(owned.get());
    if (PostMessageW(owner, message, static_cast<WPARAM>(item_id), lparam)) (void)owned.release();
  }

  void Identify(Job& job) {
    ItemInfoRequest& request = *job.request;
    PlayItemProp prop = ParsePlayItemProp(request.prop);
    if (prop.content_id.empty()) {
      prop.content_id = base::ToWide(base::ComputeContentId(job.path).value_or(""), CP_ACP);
    }
    if (prop.size == 0) {
      const base::File file = base::File::OpenForReading(job.path);
      prop.size = static_cast<int64_t>((file ? file.Size() : std::nullopt).value_or(0));
    }
    prop.kind = kFromLocal;
    const std::wstring new_prop = Bounded(FormatPlayItemProp(prop), ItemInfoRequest::kMaxProp);

    const com::Bstr content_id(prop.content_id);
    const auto answer = static_cast<LocalLookup>(
        IsWindow(owner) ? SendMessageW(owner, kWmPlaylistLocalLookup,
                                       reinterpret_cast<WPARAM>(content_id.get()),
                                       reinterpret_cast<LPARAM>(&request))
                        : 0);
    if (new_prop != request.prop) {
      request.prop = new_prop;
      request.prop_changed = true;
    }
    if (answer == LocalLookup::kUnknown) request.query_online = true;
    if (answer == LocalLookup::kKnownAsOther || answer == LocalLookup::kUnknown) Probe(job);
    Post(kWmPlaylistItemInfo, job.item_id, job.request);
  }

  void Probe(const Job& job) {
    if (!probe) return;
    std::string path = base::ToNarrow(job.path, CP_ACP);
    path.resize(base::CutText(path, kMaxProbePath - 1, CP_ACP).size());
    base::UniqueGlobal report(probe(path.c_str()));
    if (report) Post(kWmPlaylistProbeDone, job.item_id, report);
  }
};

PlaylistWorker::PlaylistWorker() : shared_(std::make_shared<Shared>()) {}

void PlaylistWorker::SetOwner(HWND owner) {
  shared_->owner = owner;
}

bool PlaylistWorker::has_probe() const {
  return shared_->probe != nullptr;
}

void PlaylistWorker::Start() {
  if (started_) return;
  started_ = true;
  shared_->probe = LoadProbe();
  thread_.Start([shared = shared_](const base::StopToken& stop) {
    const com::Apartment apartment;
    while (std::optional<Job> job = shared->Pop(stop)) shared->Identify(*job);
  });
}

void PlaylistWorker::Queue(int32_t item_id, std::wstring path,
                           std::unique_ptr<ItemInfoRequest> request) {
  {
    const std::lock_guard lock(shared_->mutex);
    shared_->jobs.push_back({item_id, std::move(path), std::move(request)});
  }
  ReleaseSemaphore(shared_->semaphore.get(), 1, nullptr);
}

void PlaylistWorker::Stop() {
  thread_.Stop();
  const std::lock_guard lock(shared_->mutex);
  shared_->jobs.clear();
}

}  // namespace ovix::marlet
