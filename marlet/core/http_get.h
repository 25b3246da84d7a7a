#pragma once

#include <windows.h>

#include <objidl.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "common/base/worker.h"
#include "marlet/core/http_download.h"

namespace ovix::marlet {

// To the owner window when a request's answer is ready: wParam = result code << 16 | kind,
// lParam = the request's cookie.
inline constexpr UINT WM_HTTPGET_RESULT = WM_USER + 300;

inline constexpr int kRequestQuit = 18;
inline constexpr int kRequestStream = 1004;
inline constexpr int kRequestFlag = 1005;
inline constexpr int kKindStream = 4;

// Where a request's answer goes: a text, a stream (the owner releases it) or a flag.
using AnswerHolder = std::variant<std::monostate, std::wstring*, IStream**, LONG*>;

// Fetches small HTTP resources on a worker thread of its own. The owner window sets a url and a
// holder, posts a request and reads the holder when WM_HTTPGET_RESULT arrives: the getter watches
// the owner window's messages and, just before the window hears of a result, puts that request's
// answer into that request's holder, so a later answer never overwrites one not yet read. A newer
// request drops those still waiting and makes the fetch in progress give up.
//
// Request codes: 1000 to 1003 and 1008 to 1100 a UTF-8 text, 1004 a stream of the body's bytes,
// 1005 a flag from the body's first byte, 1006 and 1007 a text in the system ANSI code page.
class HttpGet : public CVrnHttpDownload {
 public:
  HttpGet();
  // Stops the worker and waits for it; a fetch in progress gives up at once.
  ~HttpGet() override;

  // 1 running, 0 when no network session opens. Once stopped, it stays stopped.
  int Start() override;

  // Called on the window's own thread, which is where its results fill their holders.
  void SetOwnerWindow(HWND window);
  // Returns at once; the worker ends after the fetch it is in, which gives up.
  void Stop() override;

  void set_request_kind(int kind) { request_kind_ = kind; }
  // For the next request. The holder must stay valid until that request's result has been
  // received.
  void SetRequest(const std::wstring& url, AnswerHolder holder);
  // Drops every waiting request (they get no result message: the dropped handler hears of them),
  // makes the fetch in progress give up, and queues this one. 1.
  int PostRequest(int code, LPARAM cookie);
  // Drops every waiting request, as a newer one would, and makes the fetch in progress give up.
  void Abort();
  void RequestStream(const std::wstring& url, IStream** stream, LPARAM cookie);

  // Called on the owner's thread for each request dropped before it was fetched, and at the
  // getter's destruction for each answer that the owner window never heard of (it was gone), so
  // that an owner's cookie never leaks.
  void SetDroppedHandler(std::function<void(int kind, LPARAM cookie)> handler);

  // Whether the result message that the owner window is handling brought its answer; false for
  // a message of no request of this object. For a message outside the owner's handling (an owner
  // set from another thread) it fills that request's holder itself: such an owner hands over
  // every result message, as answers wait in the order of their messages.
  bool ReceiveResult(WPARAM wparam, LPARAM lparam);

  // Downloads into a file on the caller's thread; the result code.
  int InternetDownload(const std::wstring& url, const std::wstring& path);

  // The result code of the last fetch.
  int result() const;

 private:
  struct Shared;
  static LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                    UINT_PTR id, DWORD_PTR data);
  void UnhookOwner();

  std::shared_ptr<Shared> shared_;
  // What the watch of the owner window's messages holds.
  std::shared_ptr<Shared>* hook_ = nullptr;
  base::Worker worker_;
  bool started_ = false;
  int request_kind_ = 0;
  std::wstring url_;
  AnswerHolder holder_;
  std::function<void(int kind, LPARAM cookie)> dropped_;
};

// Inflates a gzip or zlib body. Nothing when it does not inflate.
std::optional<std::string> GzipInflate(std::string_view bytes);

}  // namespace ovix::marlet
