#include "platform/plugin_host/io_operation.h"

#include <algorithm>

namespace ovix::plugin_host {

IoOperation* IoOperation::From(IAsynIoOperation* operation) {
  return dynamic_cast<IoOperation*>(operation);
}

std::optional<IoTransfer> IoOperation::Begin() {
  if (pending_) return std::nullopt;
  pending_ = true;
  error_ = 0;
  moved_ = 0;
  const auto window = buffer_.begin() + window_offset_;
  return IoTransfer{++generation_, position_, base::Bytes(window, window + window_length_)};
}

void IoOperation::Finish(uint64_t generation, DWORD error, DWORD moved, base::Bytes bytes) {
  const com::Ptr<IoOperation> self(this);
  frame_->Post([self, generation, error, moved, bytes = std::move(bytes)] {
    self->Complete(generation, error, moved, bytes);
  });
}

void IoOperation::Complete(uint64_t generation, DWORD error, DWORD moved,
                           const base::Bytes& bytes) {
  if (!pending_ || generation != generation_) return;
  pending_ = false;
  error_ = error;
  moved_ = moved;
  // The buffer may have changed size since the start: what no longer fits is lost, as the plug-in
  // asked for by shrinking it.
  if (window_offset_ < buffer_.size()) {
    const size_t room = std::min<size_t>(buffer_.size() - window_offset_, bytes.size());
    std::copy_n(bytes.begin(), room, buffer_.begin() + window_offset_);
  }
  sink_->OnComplete(this);
}

STDMETHODIMP IoOperation::SetTag(ULONG tag) {
  tag_ = tag;
  return S_OK;
}

STDMETHODIMP IoOperation::GetTag(ULONG* tag) {
  if (!tag) return E_POINTER;
  *tag = tag_;
  return S_OK;
}

STDMETHODIMP IoOperation::GetResult(ULONG* error, ULONG* bytes) {
  if (!error || !bytes) return E_POINTER;
  *error = error_;
  *bytes = moved_;
  return S_OK;
}

STDMETHODIMP IoOperation::SetBufferSize(ULONG size) {
  return com::Guard([&] {
    buffer_.resize(size);
    return S_OK;
  });
}

STDMETHODIMP IoOperation::GetBuffer(BYTE** buffer, ULONG* size) {
  if (!buffer || !size) return E_POINTER;
  *buffer = buffer_.data();
  *size = static_cast<ULONG>(buffer_.size());
  return S_OK;
}

STDMETHODIMP IoOperation::SetWindow(ULONG offset, ULONG length) {
  if (offset > buffer_.size() || length > buffer_.size() - offset) return E_INVALIDARG;
  window_offset_ = offset;
  window_length_ = length;
  return S_OK;
}

STDMETHODIMP IoOperation::SetPosition(ULONGLONG position) {
  position_ = position;
  return S_OK;
}

STDMETHODIMP IoOperation::GetPosition(ULONGLONG* position) {
  if (!position) return E_POINTER;
  *position = position_;
  return S_OK;
}

STDMETHODIMP IoOperation::Cancel() {
  pending_ = false;
  ++generation_;
  return S_OK;
}

}  // namespace ovix::plugin_host
