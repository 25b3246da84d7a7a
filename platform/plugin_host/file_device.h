#pragma once

#include <windows.h>

#include <chrono>
#include <memory>
#include <mutex>

#include "common/base/handle.h"
#include "common/com/object.h"
#include "common/interfaces/engine_plugin.h"
#include "platform/plugin_host/io_operation.h"
#include "platform/plugin_host/io_queue.h"

namespace ovix::plugin_host {

// The host's file device. Reads and writes run on the device's own thread, except that a small
// transfer on a local disk, with nothing queued before it and no pacing, runs at once on the
// calling frame thread; every completion comes later on the frame thread.
class FileDevice : public com::Object<IAsynFileDevice> {
 public:
  // With a `write_rate`, the writes take as long as at that many bytes a second.
  explicit FileDevice(uint64_t write_rate = 0) : write_rate_(write_rate) {}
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
    // When the paced writes so far would have ended; the device's thread's alone.
    std::chrono::steady_clock::time_point paced_until;
    // The file is on a fixed disk of this machine.
    bool local = false;
    // Transfers handed to the device's thread that have not ended.
    size_t queued = 0;
  };

  HRESULT Start(IAsynIoOperation* operation, bool write);
  // Runs one transfer and hands its result to the frame thread.
  static void Transfer(State& state, IoOperation& done, bool write, uint64_t rate,
                       IoTransfer transfer);

  const uint64_t write_rate_;
  const std::shared_ptr<State> state_ = std::make_shared<State>();
  IoQueue queue_;
};

}  // namespace ovix::plugin_host
