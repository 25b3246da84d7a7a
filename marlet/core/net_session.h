#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "common/net/net_library.h"

namespace ovix::marlet {

// The network library of this process, loaded and bound on first use; a failure is not retried.
const net::NetLibrary& NetLibraryInstance();

// The result codes of Marlet's HTTP downloads.
enum DownloadResult : int {
  kDownloadCancelled = 2,
  kDownloadSucceeded = 3,
  kDownloadInflateFailed = 4,
  kDownloadBadStatus = 5,
  kDownloadNoSession = 7,
  kDownloadOpenFailed = 8,
  kDownloadReadFailed = 9,
  kDownloadStreamFailed = 10,
};

inline constexpr wchar_t kGzipHeader[] = L"Accept-Encoding: gzip, deflate\r\n";
// Without a line end: the network library reads headers to their terminator.
inline constexpr wchar_t kCloseHeader[] = L"Connection: close";

// One session of the network library. Calls on a missing library, or on a session that did not
// open, fail.
class NetSession {
 public:
  NetSession() = default;
  NetSession(NetSession&& other) noexcept : handle_(std::exchange(other.handle_, 0)) {}
  NetSession& operator=(NetSession&& other) noexcept;
  ~NetSession() { Close(); }

  // `abort_event` makes a blocked call give up while it is signalled.
  static NetSession Open(HANDLE abort_event);
  explicit operator bool() const { return handle_ != 0; }
  void Close();

  bool OpenUrl(const std::wstring& url, const wchar_t* headers);
  // From the header queries into a 260-byte buffer.
  std::optional<int> StatusCode();
  bool IsGzipEncoded();
  // Nothing when the answer gives none.
  std::optional<uint64_t> ContentLength();

  enum class Read { kData, kEnd, kFailed };
  Read ReadSome(std::span<uint8_t> buffer, size_t& count);

 private:
  std::optional<std::string> Query(DWORD code);

  VrnHandle handle_ = 0;
};

// Receives the body of the session's answer into a file at `path`, inflating a gzip body through
// `path` + ".wxq". Succeeded, cancelled (`stopped` answered true between reads), inflate failed,
// or read failed: a read error, fewer bytes than the announced length, or a failed create, write
// or rename. On every failure no file is left at `path`.
DownloadResult ReceiveToFile(NetSession& session, const std::wstring& path,
                             const std::function<bool()>& stopped);

}  // namespace ovix::marlet
