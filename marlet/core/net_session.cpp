#include "marlet/core/net_session.h"

#include <cstdlib>

#include "common/base/file.h"
#include "common/base/strings.h"

namespace ovix::marlet {
namespace {

constexpr DWORD kReadSize = 4096;
constexpr DWORD kHeaderBufferSize = 260;

}  // namespace

const net::NetLibrary& NetLibraryInstance() {
  static const net::NetLibrary library({"VrnSktGetOpt", "VrnSktSetOpt"});
  return library;
}

NetSession& NetSession::operator=(NetSession&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, 0);
  }
  return *this;
}

NetSession NetSession::Open(HANDLE abort_event) {
  NetSession session;
  const net::NetLibrary& net = NetLibraryInstance();
  if (net.loaded()) session.handle_ = net.VrnNetOpen(abort_event, 0, 0, 0, 0);
  return session;
}

void NetSession::Close() {
  const net::NetLibrary& net = NetLibraryInstance();
  if (handle_ && net.loaded()) net.VrnNetCloseHandle(handle_);
  handle_ = 0;
}

bool NetSession::OpenUrl(const std::wstring& url, const wchar_t* headers) {
  const net::NetLibrary& net = NetLibraryInstance();
  if (!handle_ || !net.loaded()) return false;
  const auto length = static_cast<DWORD>((wcslen(headers) + 1) * sizeof(wchar_t));
  return net.VrnNetOpenUrl(handle_, url.c_str(), headers, length, kVrnOpenUrlFlags) != FALSE;
}

std::optional<std::string> NetSession::Query(DWORD code) {
  const net::NetLibrary& net = NetLibraryInstance();
  if (!handle_ || !net.loaded()) return std::nullopt;
  char buffer[kHeaderBufferSize] = {};
  DWORD size = sizeof buffer;
  if (!net.VrnHttpQueryInfo(handle_, code, buffer, &size)) return std::nullopt;
  return std::string(buffer, strnlen(buffer, sizeof buffer));
}

std::optional<int> NetSession::StatusCode() {
  const std::optional<std::string> status = Query(kVrnQueryStatusCode);
  if (!status) return std::nullopt;
  return atoi(status->c_str());
}

bool NetSession::IsGzipEncoded() {
  return Query(kVrnQueryContentEncoding).value_or("").find("gzip") != std::string::npos;
}

std::optional<uint64_t> NetSession::ContentLength() {
  return base::ParseInteger<uint64_t>(base::Trim(Query(kVrnQueryContentLength).value_or("")));
}

NetSession::Read NetSession::ReadSome(std::span<uint8_t> buffer, size_t& count) {
  count = 0;
  const net::NetLibrary& net = NetLibraryInstance();
  if (!handle_ || !net.loaded()) return Read::kFailed;
  DWORD read = 0;
  const DWORD size = static_cast<DWORD>(std::min<size_t>(buffer.size(), kReadSize));
  if (!net.VrnNetReadFile(handle_, buffer.data(), size, &read)) return Read::kFailed;
  count = read;
  return read == 0 ? Read::kEnd : Read::kData;
}

DownloadResult ReceiveToFile(NetSession& session, const std::wstring& path,
                             const std::function<bool()>& stopped) {
  const std::optional<uint64_t> length = session.ContentLength();
  const bool gzip = session.IsGzipEncoded();
  base::File file = base::File::Create(path);
  DownloadResult result = kDownloadReadFailed;
  uint64_t received = 0;
  uint8_t buffer[kReadSize];
  while (file) {
    if (stopped()) {
      result = kDownloadCancelled;
      break;
    }
    size_t count = 0;
    const NetSession::Read read = session.ReadSome(buffer, count);
    if (read == NetSession::Read::kFailed) {
      // A stop makes the read in progress give up.
      if (stopped()) result = kDownloadCancelled;
      break;
    }
    if (read == NetSession::Read::kEnd) {
      if (!length || received >= *length) result = kDownloadSucceeded;
      break;
    }
    if (!file.Write(std::span(buffer, count))) break;
    received += count;
  }
  const bool written = file && file.Flush();
  file.Close();
  if (result == kDownloadSucceeded && !written) result = kDownloadReadFailed;
  if (result == kDownloadSucceeded && gzip) {
    const net::NetLibrary& net = NetLibraryInstance();
    const std::wstring inflated = path + L".wxq";
    if (!net.loaded() || !net.VrnUnZip(path.c_str(), inflated.c_str())) {
      result = kDownloadInflateFailed;
    } else if (!MoveFileExW(inflated.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      DeleteFileW(inflated.c_str());
      result = kDownloadReadFailed;
    }
  }
  if (result != kDownloadSucceeded) DeleteFileW(path.c_str());
  return result;
}

}  // namespace ovix::marlet
