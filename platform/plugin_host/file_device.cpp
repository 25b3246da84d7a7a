#include "platform/plugin_host/file_device.h"

#include <algorithm>

#include "common/base/text.h"
#include "platform/plugin_host/io_operation.h"

namespace ovix::plugin_host {
namespace {

using Clock = std::chrono::steady_clock;

// Waits until `bytes` more at `rate` bytes a second would have been written since the writes so
// far.
void Pace(Clock::time_point& until, DWORD bytes, uint64_t rate) {
  const auto now = Clock::now();
  until = std::max(until, now) + std::chrono::microseconds(uint64_t{bytes} * 1'000'000 / rate);
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now);
  if (left.count() > 0) Sleep(static_cast<DWORD>(left.count()));
}

// A transfer of at most this much on a local disk is quicker done at once than handed to the
// device's thread and back: it is a copy into or out of the system's cache, or one short wait on
// the disk.
constexpr size_t kAtOnce = 64 * 1024;

bool OnLocalDisk(const std::wstring& path) {
  wchar_t volume[MAX_PATH];
  if (!GetVolumePathNameW(path.c_str(), volume, MAX_PATH)) return false;
  return GetDriveTypeW(volume) == DRIVE_FIXED;
}

}  // namespace

FileDevice::~FileDevice() {
  Close();
}

STDMETHODIMP FileDevice::Open(tagSTRING path, ULONG access, ULONG share, ULONG disposition,
                              ULONG attributes) {
  if (!path.str && path.len != 0) return E_INVALIDARG;
  return com::Guard([&] {
    const std::wstring name = base::ToWide(std::string_view(path.str ? path.str : "", path.len));
    base::UniqueHandle file = base::AdoptHandle(
        CreateFileW(name.c_str(), access, share, nullptr, disposition, attributes, nullptr));
    if (!file) return HRESULT_FROM_WIN32(GetLastError());
    const std::lock_guard hold(state_->lock);
    state_->file = std::move(file);
    state_->local = OnLocalDisk(name);
    return S_OK;
  });
}

STDMETHODIMP FileDevice::Read(IAsynIoOperation* operation) {
  return Start(operation, false);
}

STDMETHODIMP FileDevice::Write(IAsynIoOperation* operation) {
  return Start(operation, true);
}

HRESULT FileDevice::Start(IAsynIoOperation* operation, bool write) {
  IoOperation* const own = IoOperation::From(operation);
  if (!own) return E_INVALIDARG;
  return com::Guard([&] {
    bool at_once = false;
    {
      const std::lock_guard hold(state_->lock);
      if (!state_->file) return E_HANDLE;
      // Only with nothing queued, so that the device's transfers still happen in their order; a
      // paced write waits, so it is always handed over.
      at_once = state_->local && state_->queued == 0 && !(write && write_rate_ != 0);
    }
    std::optional<IoTransfer> transfer = own->Begin();
    if (!transfer) return E_PENDING;
    if (at_once && transfer->bytes.size() <= kAtOnce) {
      Transfer(*state_, *own, write, 0, std::move(*transfer));
      return S_OK;
    }
    {
      const std::lock_guard hold(state_->lock);
      ++state_->queued;
    }
    queue_.Push([state = state_, done = com::Ptr<IoOperation>(own), write, rate = write_rate_,
                 transfer = std::move(*transfer)]() mutable {
      Transfer(*state, *done, write, rate, std::move(transfer));
      const std::lock_guard hold(state->lock);
      --state->queued;
    });
    return S_OK;
  });
}

void FileDevice::Transfer(State& state, IoOperation& done, bool write, uint64_t rate,
                          IoTransfer transfer) {
  DWORD error = ERROR_SUCCESS;
  DWORD moved = 0;
  {
    const std::lock_guard hold(state.lock);
    // The position is set apart: a transfer that carries its own position in an OVERLAPPED also
    // posts a completion record to the system, a round trip for nothing.
    const HANDLE file = state.file.get();
    const LARGE_INTEGER at{.QuadPart = static_cast<LONGLONG>(transfer.position)};
    const DWORD size = static_cast<DWORD>(transfer.bytes.size());
    const BOOL ok = file && SetFilePointerEx(file, at, nullptr, FILE_BEGIN) &&
                    (write ? WriteFile(file, transfer.bytes.data(), size, &moved, nullptr)
                           : ReadFile(file, transfer.bytes.data(), size, &moved, nullptr));
    if (!file)
      error = ERROR_INVALID_HANDLE;
    else if (!ok)
      error = GetLastError();
  }
  if (write && rate != 0) Pace(state.paced_until, moved, rate);
  if (!write) transfer.bytes.resize(moved);
  done.Finish(transfer.generation, error, moved, write ? base::Bytes{} : std::move(transfer.bytes));
}

STDMETHODIMP FileDevice::Close() {
  const std::lock_guard hold(state_->lock);
  state_->file.reset();
  return S_OK;
}

}  // namespace ovix::plugin_host
