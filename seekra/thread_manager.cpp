#include "seekra/thread_manager.h"

#include <map>
#include <memory>
#include <mutex>

#include "common/base/handle.h"
#include "common/base/worker.h"
#include "common/com/bstr.h"
#include "common/com/connection_point.h"
#include "common/com/module_lock.h"
#include "common/com/object.h"
#include "common/com/variant.h"
#include "common/ui/window.h"

namespace ovix::seekra {
namespace {

constexpr std::chrono::milliseconds kEndWait{500};

using Sinks = std::vector<com::Ptr<_IThreadManagerEvents>>;

// A window whose WM_NULL runs the results queued on its thread.
class ResultWindow : public ui::Window {
 public:
  ResultWindow() { Create({L"OvixSeekraResults"}, {.parent = HWND_MESSAGE}); }
  ~ResultWindow() override { Destroy(); }

 private:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override {
    if (message == WM_NULL) SleepEx(0, TRUE);
    return DefaultProc(message, wparam, lparam);
  }
};

class CThreadManager;

// What the workers and the queued results share with the manager; it outlives both.
struct ManagerCore {
  base::UniqueHandle owner_thread;
  HWND result_window = nullptr;
  std::mutex mutex;
  CThreadManager* manager = nullptr;  // Null once the manager is gone.

  Sinks SinksNow();
};

struct ThreadRecord {
  base::Worker worker;
  base::Event work{base::Event::Kind::kManualReset};
  std::mutex lock;
  uint32_t pending = 0;
};

// A request or result on its way; while one is, the library stays loaded.
struct Delivery {
  std::shared_ptr<ManagerCore> core;
  com::UniqueSafeArray array;
  com::ModuleLock lock;
};

void CALLBACK DeliverResultApc(ULONG_PTR parameter) {
  const std::unique_ptr<Delivery> delivery(reinterpret_cast<Delivery*>(parameter));
  for (const auto& sink : delivery->core->SinksNow()) sink->MainThread(delivery->array.get());
}

void CALLBACK RunRequestApc(ULONG_PTR parameter) {
  const std::unique_ptr<Delivery> request(reinterpret_cast<Delivery*>(parameter));
  const std::shared_ptr<ManagerCore>& core = request->core;
  try {
    HRESULT last = S_OK;
    com::UniqueSafeArray result;
    for (const auto& sink : core->SinksNow()) {
      SAFEARRAY* answer = nullptr;
      last = sink->OtherThread(request->array.get(), &answer);
      result.reset(answer);
    }
    std::vector<com::Variant> combined = com::VariantsOf(result.get());
    combined.push_back(com::Variant::Text(last == S_FALSE ? L"false" : L"true"));
    auto delivery = std::make_unique<Delivery>(core, com::MakeVariantArray(combined));
    if (QueueUserAPC(DeliverResultApc, core->owner_thread.get(),
                     reinterpret_cast<ULONG_PTR>(delivery.get()))) {
      static_cast<void>(delivery.release());
      PostMessageW(core->result_window, WM_NULL, 0, 0);
    }
  } catch (...) {
    // Out of memory: the result is lost, and the worker lives on.
  }
}

class CThreadManager : public com::Object<IThreadManager, com::EventSource<_IThreadManagerEvents>> {
 public:
  CThreadManager() : core_(std::make_shared<ManagerCore>()) {
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(),
                    core_->owner_thread.put(), 0, FALSE, DUPLICATE_SAME_ACCESS);
    core_->result_window = window_.window();
    core_->manager = this;
  }

  ~CThreadManager() override {
    {
      const std::lock_guard lock(core_->mutex);
      core_->manager = nullptr;
      core_->result_window = nullptr;
    }
    // Each worker holds its own record and ends by itself once its request returns.
    for (const auto& [id, record] : records_) record->worker.RequestStop();
  }

  Sinks SinksOf() const { return sinks(); }

  STDMETHODIMP SetThread(ULONG* thread_id) override {
    if (!thread_id) return E_POINTER;
    *thread_id = 0;
    return com::Guard([&] {
      auto record = std::make_shared<ThreadRecord>();
      if (!record->work.get()) return E_FAIL;
      const bool started = record->worker.Start([record](const base::StopToken& stop) {
        const HANDLE events[] = {record->work.get(), stop.event()};
        for (;;) {
          const DWORD woken = WaitForMultipleObjectsEx(2, events, FALSE, INFINITE, TRUE);
          if (woken == WAIT_OBJECT_0) {
            const std::lock_guard lock(record->lock);
            if (record->pending > 0 && --record->pending == 0) record->work.Reset();
          } else if (woken != WAIT_IO_COMPLETION) {
            return;
          }
        }
      });
      if (!started) return E_FAIL;
      *thread_id = record->worker.thread_id();
      records_[*thread_id] = std::move(record);
      return S_OK;
    });
  }

  STDMETHODIMP EndThread(ULONG thread_id) override {
    const auto found = records_.find(thread_id);
    if (found == records_.end()) return S_OK;
    // A worker still inside its request after the wait runs on with its own share of the record.
    found->second->worker.StopWithin(kEndWait);
    records_.erase(found);
    return S_OK;
  }

  STDMETHODIMP SendParaThread(ULONG thread_id, SAFEARRAY* array) override {
    const auto found = records_.find(thread_id);
    if (found == records_.end()) return E_INVALIDARG;
    return com::Guard([&] {
      auto request =
          std::make_unique<Delivery>(core_, com::MakeVariantArray(com::VariantsOf(array)));
      ThreadRecord& record = *found->second;
      const std::lock_guard lock(record.lock);
      if (!QueueUserAPC(RunRequestApc, record.worker.thread(),
                        reinterpret_cast<ULONG_PTR>(request.get()))) {
        return E_FAIL;
      }
      static_cast<void>(request.release());
      ++record.pending;
      record.work.Set();
      return S_OK;
    });
  }

 private:
  ResultWindow window_;
  std::shared_ptr<ManagerCore> core_;
  // Used only on the manager's thread.
  std::map<ULONG, std::shared_ptr<ThreadRecord>> records_;
};

Sinks ManagerCore::SinksNow() {
  const std::lock_guard lock(mutex);
  return manager ? manager->SinksOf() : Sinks();
}

}  // namespace

HRESULT ConstructThreadManager(REFIID iid, void** out) noexcept {
  return com::Construct<CThreadManager>(iid, out);
}

}  // namespace ovix::seekra
