#include "seekra/query_transport.h"

#include <cstring>

#include "common/base/file.h"
#include "common/base/module.h"
#include "common/base/strings.h"
#include "common/interfaces/sondrel.h"

namespace ovix::seekra {
namespace {

constexpr wchar_t kGetHeaders[] = L"Accept-Encoding: gzip, deflate\r\n";
constexpr wchar_t kPostHeaders[] = L"Content-type: application/x-www-form-urlencoded\r\n";
constexpr wchar_t kInflatedSuffix[] = L".wxq";
constexpr WORD kHttpPort = 80;
constexpr DWORD kReadSize = 4096;
constexpr DWORD kHeaderSize = 128;

// The library's entry points, bound once per process; a library that is missing or incomplete is
// not tried again.
struct NetLibrary {
  base::UniqueModule module;
  decltype(&VrnNetOpen) open = nullptr;
  decltype(&VrnNetCloseHandle) close = nullptr;
  decltype(&VrnNetOpenUrl) open_url = nullptr;
  decltype(&VrnNetConnect) connect = nullptr;
  decltype(&VrnHttpOpenRequest) open_request = nullptr;
  decltype(&VrnHttpAddRequestHeaders) add_headers = nullptr;
  decltype(&VrnHttpSendRequest) send_request = nullptr;
  decltype(&VrnHttpQueryInfo) query_info = nullptr;
  decltype(&VrnNetReadFile) read = nullptr;
  decltype(&VrnUnZip) unzip = nullptr;

  static const NetLibrary* Get() {
    static const NetLibrary library;
    return library.module ? &library : nullptr;
  }

 private:
  NetLibrary() : module(LoadLibraryW(L"Sondrel.Dll")) {
    if (!module) return;
    const HMODULE m = module.get();
    const bool complete = base::BindExport(m, "VrnNetOpen", open) &&
                          base::BindExport(m, "VrnNetCloseHandle", close) &&
                          base::BindExport(m, "VrnNetOpenUrl", open_url) &&
                          base::BindExport(m, "VrnNetConnect", connect) &&
                          base::BindExport(m, "VrnHttpOpenRequest", open_request) &&
                          base::BindExport(m, "VrnHttpAddRequestHeaders", add_headers) &&
                          base::BindExport(m, "VrnHttpSendRequest", send_request) &&
                          base::BindExport(m, "VrnHttpQueryInfo", query_info) &&
                          base::BindExport(m, "VrnNetReadFile", read) &&
                          base::BindExport(m, "VrnUnZip", unzip);
    if (!complete) module.reset();
  }
};

// One request handle of the library, closed at the end of the scope.
class Session {
 public:
  Session(const NetLibrary& library, HANDLE cancel)
      : library_(library), handle_(library.open(cancel, 0, 0, 0, 0)) {}
  ~Session() {
    if (handle_) library_.close(handle_);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  VrnHandle get() const { return handle_; }
  explicit operator bool() const { return handle_ != 0; }

  std::optional<std::string> Header(DWORD query) const {
    char buffer[kHeaderSize] = {};
    DWORD size = sizeof buffer;
    if (!library_.query_info(handle_, query, buffer, &size)) return std::nullopt;
    return std::string(buffer, strnlen(buffer, sizeof buffer));
  }

 private:
  const NetLibrary& library_;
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
  const NetLibrary* library = NetLibrary::Get();
  if (!state || state->cancelled() || !library || url.empty()) return false;
  const Session session(*library, state->cancel.get());
  if (!session || state->cancelled()) return false;

  if (!library->open_url(session.get(), url.c_str(), kGetHeaders,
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
      if (!library->read(session.get(), buffer, kReadSize, &count)) break;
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
    const bool unzipped = library->unzip(path.c_str(), inflated.c_str()) &&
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
  const NetLibrary* library = NetLibrary::Get();
  if (!state || state->cancelled() || !library) return false;
  const Session session(*library, state->cancel.get());
  if (!session) return false;

  const size_t slash = target.rfind(L'/');
  const std::wstring host = slash == std::wstring::npos ? L"" : target.substr(0, slash);
  const std::wstring path = slash == std::wstring::npos ? target : target.substr(slash);
  const auto body_bytes = static_cast<DWORD>(body.size() * sizeof(wchar_t));
  return library->connect(session.get(), host.c_str(), kHttpPort, nullptr, nullptr, kVrnServiceHttp,
                          0) &&
         !state->cancelled() &&
         library->open_request(session.get(), L"POST", path.c_str(), nullptr, nullptr, nullptr,
                               kVrnRequestNoCacheWrite) &&
         !state->cancelled() &&
         library->add_headers(session.get(), kPostHeaders,
                              static_cast<DWORD>(std::size(kPostHeaders) - 1), kVrnAddHeaders) &&
         !state->cancelled() && library->send_request(session.get(), body.data(), body_bytes) &&
         !state->cancelled();
}

std::wstring QueryTransport::MakeTempAnswerPath() {
  wchar_t path[MAX_PATH] = {};
  if (!GetTempFileNameW(base::TemporaryFolder().c_str(), L"CID", 0, path)) return {};
  return path;
}

}  // namespace ovix::seekra
