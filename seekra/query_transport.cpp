#include "seekra/query_transport.h"

#include <cstring>

#include "common/base/file.h"
#include "common/base/strings.h"
#include "common/net/net_library.h"

namespace ovix::seekra {
namespace {

constexpr wchar_t kGetHeaders[] = L"Accept-Encoding: gzip, deflate\r\n";
constexpr wchar_t kPostHeaders[] = L"Content-type: application/x-www-form-urlencoded\r\n";
constexpr wchar_t kInflatedSuffix[] = L".wxq";
constexpr WORD kHttpPort = 80;
constexpr DWORD kReadSize = 4096;
constexpr DWORD kHeaderSize = 128;

// The network library, bound once per process; a library that is missing or incomplete is not
// tried again. Seekra does without the socket options and the two extended look-ups.
const net::NetLibrary* Library() {
  static const net::NetLibrary library(
      {"VrnSktGetOpt", "VrnSktSetOpt", "VrnSktConnectEx", "VrnGetHostByNameEx"});
  return library.loaded() ? &library : nullptr;
}

// One request handle of the library, closed at the end of the scope.
class Session {
 public:
  Session(const net::NetLibrary& library, HANDLE cancel)
      : library_(library), handle_(library.VrnNetOpen(cancel, 0, 0, 0, 0)) {}
  ~Session() {
    if (handle_) library_.VrnNetCloseHandle(handle_);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  VrnHandle get() const { return handle_; }
  explicit operator bool() const { return handle_ != 0; }

  std::optional<std::string> Header(DWORD query) const {
    char buffer[kHeaderSize] = {};
    DWORD size = sizeof buffer;
    if (!library_.VrnHttpQueryInfo(handle_, query, buffer, &size)) return std::nullopt;
    return std::string(buffer, strnlen(buffer, sizeof buffer));
  }

 private:
  const net::NetLibrary& library_;
  VrnHandle handle_;
};

}  // namespace

void QueryTransport::CreateRequestState(DWORD thread_id) {
  const std::lock_guard lock(mutex_);
  states_[thread_id] = std::make_shared<RequestState>();
}

void QueryTransport::CancelRequest(DWORD thread_id) {
  const std::lock_guard lock(mutex_);
  if (const auto found = states_.find(thread_id); found != states_.end())
    found->second->cancel.Set();
}

void QueryTransport::DropRequestState(DWORD thread_id) {
  const std::lock_guard lock(mutex_);
  states_.erase(thread_id);
}

std::shared_ptr<QueryTransport::RequestState> QueryTransport::StateOfThisThread() {
  const std::lock_guard lock(mutex_);
  const auto found = states_.find(GetCurrentThreadId());
  return found == states_.end() ? nullptr : found->second;
}

bool QueryTransport::HttpGetToFile(const std::wstring& url, const std::wstring& path) {
  const auto state = StateOfThisThread();
  const net::NetLibrary* library = Library();
  if (!state || state->cancelled() || !library || url.empty()) return false;
  const Session session(*library, state->cancel.get());
  if (!session || state->cancelled()) return false;

  if (!library->VrnNetOpenUrl(session.get(), url.c_str(), kGetHeaders,
                              static_cast<DWORD>(std::size(kGetHeaders) - 1), kVrnOpenUrlFlags)) {
    return false;
  }
  const auto status = session.Header(kVrnQueryStatusCode);
  if (!status || state->cancelled()) return false;
  if (*status != "200") return true;
  if (!session.Header(kVrnQueryContentLength)) {
    const auto transfer = session.Header(kVrnQueryTransferEncoding);
    if (!transfer || !base::StartsWithNoCase(*transfer, "chunked")) return false;
  }
  const auto encoding = session.Header(kVrnQueryContentEncoding);
  const bool gzipped = encoding && encoding->find("gzip") != std::string::npos;
  if (state->cancelled()) return false;

  bool complete = false;
  {
    base::File file =
        base::File::Open(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, CREATE_ALWAYS);
    if (!file) return false;
    uint8_t buffer[kReadSize];
    while (!state->cancelled()) {
      DWORD count = 0;
      if (!library->VrnNetReadFile(session.get(), buffer, kReadSize, &count)) break;
      if (count == 0) {
        complete = true;
        break;
      }
      if (!file.Write({buffer, count})) break;
    }
  }
  if (!complete || state->cancelled()) {
    DeleteFileW(path.c_str());
    return false;
  }
  if (gzipped) {
    const std::wstring inflated = path + kInflatedSuffix;
    const bool unzipped = library->VrnUnZip(path.c_str(), inflated.c_str()) &&
                          MoveFileExW(inflated.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
    if (!unzipped) {
      DeleteFileW(inflated.c_str());
      DeleteFileW(path.c_str());
      return false;
    }
  }
  return true;
}

bool QueryTransport::HttpPostForm(const std::wstring& target, const std::wstring& body) {
  const auto state = StateOfThisThread();
  const net::NetLibrary* library = Library();
  if (!state || state->cancelled() || !library) return false;
  const Session session(*library, state->cancel.get());
  if (!session) return false;

  const size_t slash = target.rfind(L'/');
  const std::wstring host = slash == std::wstring::npos ? L"" : target.substr(0, slash);
  const std::wstring path = slash == std::wstring::npos ? target : target.substr(slash);
  const auto body_bytes = static_cast<DWORD>(body.size() * sizeof(wchar_t));
  return library->VrnNetConnect(session.get(), host.c_str(), kHttpPort, nullptr, nullptr,
                                kVrnServiceHttp, 0) &&
         !state->cancelled() &&
         library->VrnHttpOpenRequest(session.get(), L"POST", path.c_str(), nullptr, nullptr,
                                     nullptr, kVrnRequestNoCacheWrite) &&
         !state->cancelled() &&
         library->VrnHttpAddRequestHeaders(session.get(), kPostHeaders,
                                           static_cast<DWORD>(std::size(kPostHeaders) - 1),
                                           kVrnAddHeaders) &&
         !state->cancelled() &&
         library->VrnHttpSendRequest(session.get(), body.data(), body_bytes) && !state->cancelled();
}

std::wstring QueryTransport::MakeTempAnswerPath() {
  wchar_t path[MAX_PATH] = {};
  if (!GetTempFileNameW(base::TemporaryFolder().c_str(), L"CID", 0, path)) return {};
  return path;
}

}  // namespace ovix::seekra
