#include "plugins/skiffen/file_utility.h"

#include <algorithm>
#include <optional>

#include "common/base/content_id.h"
#include "common/base/hash.h"
#include "common/base/text.h"

namespace ovix::skiffen {
namespace {

struct open_parameters {
  DWORD access;
  DWORD share;
  DWORD disposition;
};

constexpr DWORD kReadWrite = GENERIC_READ | GENERIC_WRITE;

constexpr open_parameters parameters_of(file_mode mode) {
  switch (mode) {
    case file_mode::create_new:
      return {kReadWrite, FILE_SHARE_READ, CREATE_NEW};
    case file_mode::create_always:
      return {kReadWrite, FILE_SHARE_READ, CREATE_ALWAYS};
    case file_mode::read_existing:
      return {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING};
    default:
      return {kReadWrite, FILE_SHARE_READ, OPEN_EXISTING};
  }
}

}  // namespace

void win32_file::open(const std::string& path, file_mode mode) {
  const open_parameters parameters = parameters_of(mode);
  handle_ = base::AdoptHandle(CreateFileW(base::ToWide(path).c_str(), parameters.access,
                                          parameters.share, nullptr, parameters.disposition,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle_) throw file_exception("open file:" + path + " error ", GetLastError());
}

void win32_file::read(std::span<uint8_t> buffer) {
  DWORD read = 0;
  if (!ReadFile(handle_.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr))
    throw file_exception("read file error", GetLastError());
  if (read != buffer.size())
    throw file_exception("while read file, only success read part data", GetLastError());
}

void win32_file::seek(uint64_t offset) {
  LARGE_INTEGER distance;
  distance.QuadPart = static_cast<LONGLONG>(offset);
  SetLastError(ERROR_SUCCESS);
  if (!SetFilePointerEx(handle_.get(), distance, nullptr, FILE_BEGIN) && GetLastError() != 0)
    throw file_exception("set file pos error", GetLastError());
}

uint64_t win32_file::size() const {
  LARGE_INTEGER size{};
  SetLastError(ERROR_SUCCESS);
  if (!GetFileSizeEx(handle_.get(), &size) && GetLastError() != 0)
    throw file_exception("get file length error", GetLastError());
  return static_cast<uint64_t>(size.QuadPart);
}

cid_bytes calc_file_tcid(const std::string& path) {
  // Opened as `file_mode::read_existing` opens, through the reader that the suite's content ids
  // share.
  base::File file =
      base::File::OpenForReading(base::ToWide(path), FILE_SHARE_READ | FILE_SHARE_WRITE);
  if (!file) throw file_exception("open file:" + path + " error ", GetLastError());
  const std::optional<uint64_t> size = file.Size();
  if (!size) throw file_exception("get file length error", GetLastError());
  const auto digest = base::ComputeContentDigest(file, *size);
  if (!digest) throw file_exception("read file error", GetLastError());
  return *digest;
}

cid_bytes sha1_of_buffer(std::span<const uint8_t> bytes) {
  cid_bytes digest;
  std::ranges::copy(base::Hash(base::HashAlgorithm::kSha1, bytes), digest.begin());
  return digest;
}

uint64_t get_file_size_by_name(const std::string& path) {
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(base::ToWide(path).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return kNoFileSize;
  FindClose(search);
  return uint64_t{found.nFileSizeHigh} << 32 | found.nFileSizeLow;
}

}  // namespace ovix::skiffen
