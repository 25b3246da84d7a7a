#include "seekra/cache_file.h"

#include "common/base/file.h"

namespace ovix::seekra {
namespace {

constexpr wchar_t kMutexName[] = L"{B47D4FFE-6385-45bc-9FFD-CFD724ED7B65}|vrnSeekra";
constexpr DWORD kLockTimeoutMs = 500;

uint64_t Combine(DWORD high, DWORD low) {
  return uint64_t{high} << 32 | low;
}

}  // namespace

CacheFile::CacheFile(std::wstring path, std::wstring root_name)
    : path_(std::move(path)), root_name_(std::move(root_name)) {}

std::optional<CacheFile::Stamp> CacheFile::StampOfFile() const {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path_.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  return Stamp{Combine(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime),
               Combine(data.nFileSizeHigh, data.nFileSizeLow)};
}

bool CacheFile::StartEmpty() {
  xml::Document empty = xml::Document::Create();
  if (!empty || !empty.AppendElement(root_name_)) return false;
  document_ = std::move(empty);
  loaded_ = true;
  return true;
}

bool CacheFile::Refresh() {
  const std::optional<Stamp> stamp = StampOfFile();
  if (loaded_ && stamp_ == stamp) return false;
  if (stamp) {
    const auto bytes = base::LoadFile(path_);
    if (!bytes) return false;  // In use or unreadable now: what is in memory stays.
    xml::Document loaded = xml::Document::ParseBytes(*bytes);
    if (loaded && loaded.root()) {
      document_ = std::move(loaded);
      loaded_ = true;
      stamp_ = stamp;
      damaged_.reset();
      return true;
    }
  }
  if (!StartEmpty()) return false;
  stamp_ = stamp;
  damaged_ = stamp;
  return true;
}

bool CacheFile::RepairIfDamaged() {
  return damaged_ && StampOfFile() == *damaged_ && Save();
}

bool CacheFile::Save() {
  const auto bytes = document_.Serialize();
  if (!bytes || !base::SaveFile(path_, *bytes)) return false;
  stamp_ = StampOfFile();
  damaged_.reset();
  return true;
}

CacheLock::CacheLock() : mutex_(CreateMutexW(nullptr, FALSE, kMutexName)) {
  if (!mutex_) return;
  const DWORD result = WaitForSingleObject(mutex_.get(), kLockTimeoutMs);
  acquired_ = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
}

CacheLock::~CacheLock() {
  if (acquired_) ReleaseMutex(mutex_.get());
}

}  // namespace ovix::seekra
