#include "marlet/core/http_get.h"

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "common/base/compression.h"
#include "common/base/file.h"
#include "common/com/apartment.h"
#include "common/com/ptr.h"
#include "marlet/core/conversion.h"
#include "marlet/core/log.h"
#include "marlet/core/net_session.h"

namespace ovix::marlet {
namespace {

constexpr size_t kTextStart = 102400;
constexpr size_t kLargestInflatedText = 256 << 20;
constexpr LONG kMaxQueued = 0xFFFF;

struct Request {
  int code = 0;
  int kind = 0;
  LPARAM cookie = 0;
  std::wstring url;
  AnswerHolder holder;
  HWND owner = nullptr;
};

struct Answer {
  int kind = 0;
  LPARAM cookie = 0;
  int result = 0;
  AnswerHolder holder;
  std::wstring text;
  com::Ptr<IStream> stream;
  std::optional<LONG> flag;
  // Whether its result message is on its way; one that is not waits for the getter's end.
  bool posted = false;
};

enum class Fetch { kUtf8Text, kAnsiText, kStream, kFlag, kNone };

Fetch FetchOf(int code) {
  if (code == kRequestStream) return Fetch::kStream;
  if (code == kRequestFlag) return Fetch::kFlag;
  if (code == 1006 || code == 1007) return Fetch::kAnsiText;
  if (code >= 1000 && code <= 1100) return Fetch::kUtf8Text;
  return Fetch::kNone;
}

// The whole body, growing with what arrives; nothing when a read fails or fewer bytes came than
// the answer announced.
std::optional<std::string> CollectBody(NetSession& session, std::optional<uint64_t> length) {
  std::string body;
  body.reserve(kTextStart);
  uint8_t piece[4096];
  for (;;) {
    size_t count = 0;
    const NetSession::Read read = session.ReadSome(piece, count);
    if (read == NetSession::Read::kFailed) return std::nullopt;
    if (read == NetSession::Read::kEnd) break;
    body.append(reinterpret_cast<const char*>(piece), count);
  }
  if (length && body.size() < *length) return std::nullopt;
  return body;
}

com::Ptr<IStream> StreamOf(const std::string& bytes) {
  com::Ptr<IStream> stream;
  if (bytes.empty()) {
    CreateStreamOnHGlobal(nullptr, TRUE, stream.put());
    return stream;
  }
  base::UniqueGlobal memory(GlobalAlloc(GMEM_MOVEABLE, bytes.size()));
  if (!memory) return nullptr;
  void* const data = GlobalLock(memory.get());
  if (!data) return nullptr;
  memcpy(data, bytes.data(), bytes.size());
  GlobalUnlock(memory.get());
  if (FAILED(CreateStreamOnHGlobal(memory.get(), TRUE, stream.put()))) return nullptr;
  static_cast<void>(memory.release());
  ULARGE_INTEGER size;
  size.QuadPart = bytes.size();
  stream->SetSize(size);
  return stream;
}

}  // namespace

std::optional<std::string> GzipInflate(std::string_view bytes) {
  const std::optional<base::Bytes> inflated =
      base::Inflate(base::AsBytes(bytes), kLargestInflatedText);
  if (!inflated) return std::nullopt;
  return std::string(base::AsText(*inflated));
}

// What the object shares with its worker, which may still run for a moment after the object is
// stopped.
struct HttpGet::Shared {
  std::mutex mutex;
  std::deque<Request> requests;
  base::UniqueHandle semaphore{CreateSemaphoreW(nullptr, 0, kMaxQueued, nullptr)};
  // Answers that the owner window has not yet heard of.
  std::deque<Answer> answers;
  base::Event abort;
  std::atomic<bool> stopped = false;
  std::atomic<int> result = 0;
  // The worker's alone.
  NetSession session;
  // The owner thread's alone: the result message that the owner window is handling.
  struct Dispatch {
    WPARAM wparam;
    LPARAM lparam;
    bool received;
  };
  std::optional<Dispatch> dispatching;
  // The owner thread's alone: the window whose messages are watched, while it is.
  HWND hooked = nullptr;

  // With `abort_current` the fetch in progress ends: under the lock, so that the worker cannot
  // take that fetch after the abort and then clear it.
  void Push(Request request, bool abort_current) {
    {
      const std::lock_guard lock(mutex);
      requests.push_back(std::move(request));
      if (abort_current) abort.Set();
    }
    ReleaseSemaphore(semaphore.get(), 1, nullptr);
  }

  std::optional<Request> Take(const base::StopToken& token) {
    for (;;) {
      if (!token.WaitFor(semaphore.get())) return std::nullopt;
      const std::lock_guard lock(mutex);
      if (requests.empty()) continue;
      Request request = std::move(requests.front());
      requests.pop_front();
      abort.Reset();
      if (stopped) abort.Set();
      return request;
    }
  }

  // A quit request stays: once stopped, the worker ends.
  std::vector<Request> DropAll() {
    const std::lock_guard lock(mutex);
    std::vector<Request> dropped;
    std::deque<Request> kept;
    for (Request& request : requests) {
      if (request.code == kRequestQuit) {
        kept.push_back(std::move(request));
        continue;
      }
      WaitForSingleObject(semaphore.get(), 5);
      dropped.push_back(std::move(request));
    }
    requests = std::move(kept);
    return dropped;
  }

  size_t Queued() {
    const std::lock_guard lock(mutex);
    return requests.size();
  }

  // 0 when the answer's head says 200.
  int Open(const std::wstring& url, const wchar_t* headers) {
    if (url.empty()) return kDownloadOpenFailed;
    if (!session) session = NetSession::Open(abort.get());
    if (!session) return kDownloadNoSession;
    if (!session.OpenUrl(url, headers)) return kDownloadOpenFailed;
    if (session.StatusCode() != 200) return kDownloadBadStatus;
    return 0;
  }

  Answer FetchAnswer(const Request& request) {
    Answer answer{.kind = request.kind, .cookie = request.cookie, .holder = request.holder};
    const Fetch fetch = FetchOf(request.code);
    const bool text = fetch == Fetch::kUtf8Text || fetch == Fetch::kAnsiText;
    answer.result = Open(request.url, text ? kGzipHeader : kCloseHeader);
    if (answer.result != 0) return answer;

    if (fetch == Fetch::kFlag) {
      uint8_t byte = 0;
      size_t count = 0;
      if (session.ReadSome({&byte, 1}, count) != NetSession::Read::kData) {
        answer.result = kDownloadReadFailed;
        return answer;
      }
      answer.flag = byte == '1' ? 1 : 0;
      answer.result = kDownloadSucceeded;
      return answer;
    }

    const std::optional<uint64_t> length = session.ContentLength();
    const bool gzip = text && session.IsGzipEncoded();
    std::optional<std::string> body = CollectBody(session, length);
    if (!body) {
      answer.result = kDownloadReadFailed;
      return answer;
    }
    if (fetch == Fetch::kStream) {
      answer.stream = StreamOf(*body);
      answer.result = answer.stream ? kDownloadSucceeded : kDownloadStreamFailed;
      return answer;
    }
    if (gzip) {
      body = GzipInflate(*body);
      if (!body) {
        answer.result = kDownloadInflateFailed;
        return answer;
      }
    }
    const std::string_view bytes(body->c_str());
    if (fetch == Fetch::kUtf8Text) {
      Utf8ToWide(bytes, answer.text);
    } else {
      CUtil::AnsiToUnicode(bytes, answer.text);
    }
    answer.result = kDownloadSucceeded;
    return answer;
  }

  void Deliver(HWND owner, Answer answer) {
    const WPARAM wparam = static_cast<WPARAM>(answer.result) << 16 | (answer.kind & 0xFFFF);
    const LPARAM cookie = answer.cookie;
    const std::lock_guard lock(mutex);
    answers.push_back(std::move(answer));
    answers.back().posted =
        owner && IsWindow(owner) && PostMessageW(owner, WM_HTTPGET_RESULT, wparam, cookie);
  }

  // Puts the answer of the first waiting result with this message's kind, cookie and code into
  // its holder. False when none waits.
  bool FillHolder(WPARAM wparam, LPARAM lparam) {
    const int kind = LOWORD(wparam);
    const int code = HIWORD(wparam);
    Answer answer;
    {
      const std::lock_guard lock(mutex);
      const auto found = std::ranges::find_if(answers, [&](const Answer& a) {
        return a.posted && (a.kind & 0xFFFF) == kind && a.cookie == lparam && a.result == code;
      });
      if (found == answers.end()) return false;
      answer = std::move(*found);
      answers.erase(found);
    }
    if (auto* const text = std::get_if<std::wstring*>(&answer.holder); text && *text) {
      **text = std::move(answer.text);
    } else if (auto* const stream = std::get_if<IStream**>(&answer.holder); stream && *stream) {
      **stream = answer.stream.Detach();
    } else if (auto* const flag = std::get_if<LONG*>(&answer.holder);
               flag && *flag && answer.flag) {
      **flag = *answer.flag;
    }
    return true;
  }

  // No holder is filled after this: they may be gone with their owner. The answers that the owner
  // never heard of.
  std::deque<Answer> ForgetAnswers() {
    const std::lock_guard lock(mutex);
    return std::exchange(answers, {});
  }

  void Work(const base::StopToken& token) {
    const com::Apartment apartment;
    while (std::optional<Request> request = Take(token)) {
      if (request->code == kRequestQuit) break;
      if (FetchOf(request->code) == Fetch::kNone) continue;
      LogInfo(L"HTTPGET", L"download thread messsage queue size: %d", static_cast<int>(Queued()));
      Answer answer = FetchAnswer(*request);
      result = answer.result;
      Deliver(request->owner, std::move(answer));
    }
    session.Close();
  }
};

HttpGet::HttpGet() : shared_(std::make_shared<Shared>()) {}

HttpGet::~HttpGet() {
  Stop();
  worker_.Stop();
  UnhookOwner();
  for (const Answer& answer : shared_->ForgetAnswers()) {
    if (dropped_) dropped_(answer.kind, answer.cookie);
  }
}

LRESULT CALLBACK HttpGet::OwnerProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                    UINT_PTR id, DWORD_PTR data) {
  auto* const hook = reinterpret_cast<std::shared_ptr<Shared>*>(data);
  Shared& shared = **hook;
  if (message == WM_HTTPGET_RESULT) {
    // A handler may pump messages, so results nest.
    const std::optional<Shared::Dispatch> outer = shared.dispatching;
    shared.dispatching = Shared::Dispatch{wparam, lparam, shared.FillHolder(wparam, lparam)};
    const LRESULT handled = DefSubclassProc(window, message, wparam, lparam);
    shared.dispatching = outer;
    return handled;
  }
  if (message == WM_NCDESTROY) {
    shared.hooked = nullptr;
    RemoveWindowSubclass(window, OwnerProc, id);
    delete hook;
  }
  return DefSubclassProc(window, message, wparam, lparam);
}

void HttpGet::SetOwnerWindow(HWND window) {
  CVrnHttpDownload::SetOwnerWindow(window);
  if (window == shared_->hooked) return;
  UnhookOwner();
  if (!window) return;
  auto* const hook = new std::shared_ptr<Shared>(shared_);
  const auto id = reinterpret_cast<UINT_PTR>(hook);
  if (!SetWindowSubclass(window, OwnerProc, id, reinterpret_cast<DWORD_PTR>(hook))) {
    delete hook;
    return;
  }
  shared_->hooked = window;
  hook_ = hook;
}

void HttpGet::UnhookOwner() {
  std::shared_ptr<Shared>* const hook = std::exchange(hook_, nullptr);
  // The window's destruction has taken the watch away already when it came first.
  const HWND window = std::exchange(shared_->hooked, nullptr);
  if (window && RemoveWindowSubclass(window, OwnerProc, reinterpret_cast<UINT_PTR>(hook))) {
    delete hook;
  }
}

int HttpGet::Start() {
  if (started_) return 1;
  if (!shared_->session) shared_->session = NetSession::Open(shared_->abort.get());
  if (!shared_->session) return 0;
  if (!worker_.Start([shared = shared_](const base::StopToken& token) { shared->Work(token); })) {
    return 0;
  }
  started_ = true;
  return 1;
}

void HttpGet::Stop() {
  shared_->stopped = true;
  shared_->abort.Set();
  for (const Request& request : shared_->DropAll()) {
    if (dropped_) dropped_(request.kind, request.cookie);
  }
  shared_->Push({.code = kRequestQuit}, false);
}

void HttpGet::SetRequest(const std::wstring& url, AnswerHolder holder) {
  url_ = url;
  holder_ = holder;
}

int HttpGet::PostRequest(int code, LPARAM cookie) {
  for (const Request& request : shared_->DropAll()) {
    if (dropped_) dropped_(request.kind, request.cookie);
  }
  shared_->Push({.code = code,
                 .kind = request_kind_,
                 .cookie = cookie,
                 .url = url_,
                 .holder = holder_,
                 .owner = owner_window()},
                true);
  return 1;
}

void HttpGet::Abort() {
  for (const Request& request : shared_->DropAll()) {
    if (dropped_) dropped_(request.kind, request.cookie);
  }
  shared_->abort.Set();
}

void HttpGet::RequestStream(const std::wstring& url, IStream** stream, LPARAM cookie) {
  set_request_kind(kKindStream);
  SetRequest(url, stream);
  PostRequest(kRequestStream, cookie);
}

void HttpGet::SetDroppedHandler(std::function<void(int kind, LPARAM cookie)> handler) {
  dropped_ = std::move(handler);
}

bool HttpGet::ReceiveResult(WPARAM wparam, LPARAM lparam) {
  const std::optional<Shared::Dispatch>& dispatching = shared_->dispatching;
  if (dispatching && dispatching->wparam == wparam && dispatching->lparam == lparam) {
    return dispatching->received;
  }
  return shared_->FillHolder(wparam, lparam);
}

int HttpGet::InternetDownload(const std::wstring& url, const std::wstring& path) {
  // A session of its own: the worker's serves one call at a time.
  NetSession session = NetSession::Open(nullptr);
  int result = kDownloadNoSession;
  if (url.empty()) {
    result = kDownloadOpenFailed;
  } else if (session) {
    if (!session.OpenUrl(url, kGzipHeader)) {
      result = kDownloadOpenFailed;
    } else if (session.StatusCode() != 200) {
      result = kDownloadBadStatus;
    } else {
      DebugPrint(L"[HttpGet::InternetDownload] Start VrnNetReadFile()");
      result = ReceiveToFile(session, path, [] { return false; });
      DebugPrint(result == kDownloadSucceeded ? L"[HttpGet::InternetDownload] download succeeded"
                 : result == kDownloadInflateFailed
                     ? L"****[HttpGet::InternetDownload] unzip File Failed"
                     : L"****[HttpGet::InternetDownload] download failed");
    }
  }
  shared_->result = result;
  return result;
}

int HttpGet::result() const {
  return shared_->result;
}

}  // namespace ovix::marlet
