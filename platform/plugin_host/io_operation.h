#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "common/base/bytes.h"
#include "common/com/object.h"
#include "common/interfaces/engine_plugin.h"
#include "platform/plugin_host/frame_thread.h"

namespace ovix::plugin_host {

// One transfer as a device's worker sees it: a copy of the window, never the buffer itself.
struct IoTransfer {
  uint64_t generation = 0;
  uint64_t position = 0;
  base::Bytes bytes;
};

// The host's I/O operation. Its state is touched on the frame thread only; a device's worker hands
// its result back through `Finish`, which completes it there.
class IoOperation : public com::Object<IAsynIoOperation> {
 public:
  IoOperation(std::shared_ptr<FrameThread> frame, com::Ptr<IAsynIoOperationEvents> sink)
      : frame_(std::move(frame)), sink_(std::move(sink)) {}

  // The operation behind a pointer that a plug-in passed back, or none for a foreign one.
  static IoOperation* From(IAsynIoOperation* operation);

  // Claims the operation for a transfer of its window. Nothing while one is pending.
  std::optional<IoTransfer> Begin();
  // From any thread. For a read, `bytes` holds what arrived; `moved` counts the bytes of either.
  void Finish(uint64_t generation, DWORD error, DWORD moved, base::Bytes bytes = {});

  STDMETHODIMP SetTag(ULONG tag) override;
  STDMETHODIMP GetTag(ULONG* tag) override;
  STDMETHODIMP Reserved5() override { return E_NOTIMPL; }
  STDMETHODIMP GetResult(ULONG* error, ULONG* bytes) override;
  STDMETHODIMP Reserved7() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved8() override { return E_NOTIMPL; }
  STDMETHODIMP SetBufferSize(ULONG size) override;
  STDMETHODIMP GetBuffer(BYTE** buffer, ULONG* size) override;
  STDMETHODIMP Reserved11() override { return E_NOTIMPL; }
  STDMETHODIMP SetWindow(ULONG offset, ULONG length) override;
  STDMETHODIMP Reserved13() override { return E_NOTIMPL; }
  STDMETHODIMP SetPosition(ULONGLONG position) override;
  STDMETHODIMP GetPosition(ULONGLONG* position) override;
  STDMETHODIMP Reserved16() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved17() override { return E_NOTIMPL; }
  STDMETHODIMP Cancel() override;

 private:
  void Complete(uint64_t generation, DWORD error, DWORD moved, const base::Bytes& bytes);

  const std::shared_ptr<FrameThread> frame_;
  const com::Ptr<IAsynIoOperationEvents> sink_;
  ULONG tag_ = 0;
  base::Bytes buffer_;
  ULONG window_offset_ = 0;
  ULONG window_length_ = 0;
  uint64_t position_ = 0;
  ULONG error_ = 0;
  ULONG moved_ = 0;
  bool pending_ = false;
  // Raised by each transfer and by Cancel, so that a late result of an earlier one is dropped.
  uint64_t generation_ = 0;
};

}  // namespace ovix::plugin_host
