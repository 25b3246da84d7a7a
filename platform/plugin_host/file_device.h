#pragma once

#include <windows.h>

#include <memory>
#include <mutex>

#include "common/base/handle.h"
#include "common/com/object.h"
#include "common/interfaces/engine_plugin.h"
#include "platform/plugin_host/io_queue.h"

namespace ovix::plugin_host {

// The host's file device. Reads and writes run on the device's own thread; their completions come
// on the frame thread.
class FileDevice : public com::Object<IAsynFileDevice> {
 public:
  FileDevice() = default;
  ~FileDevice() override;

  STDMETHODIMP Read(IAsynIoOperation* operation) override;
  STDMETHODIMP Reserved4() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved5() override { return E_NOTIMPL; }
  STDMETHODIMP Write(IAsynIoOperation* operation) override;
  STDMETHODIMP Close() override;
  STDMETHODIMP Open(tagSTRING path, ULONG access, ULONG share, ULONG disposition,
                    ULONG attributes) override;

 private:
  // Shared with the jobs in the queue. The lock is held for each system call, so Close waits for
  // at most the one that runs and then frees the file.
  struct State {
    std::mutex lock;
    base::UniqueHandle file;
  };

  HRESULT Start(IAsynIoOperation* operation, bool write);

  const std::shared_ptr<State> state_ = std::make_shared<State>();
  IoQueue queue_;
};

}  // namespace ovix::plugin_host
