#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/base/handle.h"
#include "platform/http/transfer.h"

namespace ovix::sondrel {

// One handle of the library: the request being prepared and the answer being read. Its calls are
// serialised; `Close` alone may come from another thread, and makes a call in progress give up.
class Session {
 public:
  explicit Session(base::UniqueHandle abort_event) : abort_event_(std::move(abort_event)) {}

  void Close() { closed_ = true; }

  // Each returns a Win32 error code, 0 on success.
  DWORD OpenUrl(const std::wstring& url, const std::wstring& headers);
  DWORD Connect(const std::wstring& host, WORD port, DWORD service);
  DWORD OpenRequest(const std::wstring& verb, const std::wstring& path);
  DWORD AddHeaders(const std::wstring& headers);
  DWORD SendRequest(std::string body);
  DWORD QueryInfo(DWORD query, std::span<char> buffer, DWORD& size);
  DWORD Read(std::span<uint8_t> buffer, DWORD& count);

 private:
  bool Cancelled() const;
  DWORD Send(http::Request request);

  base::UniqueHandle abort_event_;
  std::atomic<bool> closed_ = false;

  std::mutex mutex_;
  // After `Connect`: "host:port".
  std::string server_;
  std::optional<http::Request> prepared_;
  std::unique_ptr<http::Transfer> transfer_;
  // Once the body has ended: 0 when it was complete, else the error of its failed read.
  std::optional<DWORD> body_end_;
};

// Header lines as a caller hands them over, "\r\n" between them, as narrow lines.
std::vector<std::string> SplitHeaderLines(std::wstring_view text);

// "host" or "host:port", with `port` where the text has none. Empty when the text is no host.
std::string ServerOf(std::wstring_view host, WORD port);

}  // namespace ovix::sondrel
