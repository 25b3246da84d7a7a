#include "platform/sondrel/session.h"

#include "common/base/strings.h"
#include "common/base/text.h"
#include "common/interfaces/sondrel.h"

namespace ovix::sondrel {
namespace {

DWORD ErrorOf(http::Status status) {
  switch (status) {
    case http::Status::kOk:
      return ERROR_SUCCESS;
    case http::Status::kCancelled:
      return ERROR_OPERATION_ABORTED;
    case http::Status::kBadUrl:
      return ERROR_INVALID_PARAMETER;
    case http::Status::kUnknownHost:
      return ERROR_HOST_UNREACHABLE;
    case http::Status::kCannotConnect:
      return ERROR_CONNECTION_REFUSED;
    case http::Status::kTimedOut:
      return ERROR_TIMEOUT;
    case http::Status::kTruncated:
    case http::Status::kFailed:
      break;
  }
  return ERROR_UNEXP_NET_ERR;
}

}  // namespace

std::vector<std::string> SplitHeaderLines(std::wstring_view text) {
  std::vector<std::string> lines;
  for (const std::wstring_view line : base::Split(text, L'\n')) {
    const std::wstring_view trimmed = base::Trim(line);
    if (!trimmed.empty()) lines.push_back(base::ToUtf8(trimmed));
  }
  return lines;
}

std::string ServerOf(std::wstring_view host, WORD port) {
  host = base::Trim(host);
  if (host.empty() || host.find_first_of(L"/\\?#@ ") != host.npos) return {};
  std::string server = base::ToUtf8(host);
  if (server.find(':') == server.npos) server += ":" + std::to_string(port);
  return server;
}

bool Session::Cancelled() const {
  return closed_ || (abort_event_ && base::WaitFor(abort_event_.get(), {}));
}

DWORD Session::Send(http::Request request) {
  transfer_.reset();
  body_end_.reset();
  if (Cancelled()) return ERROR_OPERATION_ABORTED;
  auto transfer =
      std::make_unique<http::Transfer>(std::move(request), [this] { return Cancelled(); });
  const http::Status status = transfer->WaitForHead();
  if (status != http::Status::kOk) return ErrorOf(status);
  transfer_ = std::move(transfer);
  return ERROR_SUCCESS;
}

DWORD Session::OpenUrl(const std::wstring& url, const std::wstring& headers) {
  const std::lock_guard lock(mutex_);
  prepared_.reset();
  return Send({.url = base::ToUtf8(url), .headers = SplitHeaderLines(headers)});
}

DWORD Session::Connect(const std::wstring& host, WORD port, DWORD service) {
  const std::lock_guard lock(mutex_);
  if (service != kVrnServiceHttp) return ERROR_NOT_SUPPORTED;
  std::string server = ServerOf(host, port);
  if (server.empty()) return ERROR_INVALID_PARAMETER;
  server_ = std::move(server);
  prepared_.reset();
  return ERROR_SUCCESS;
}

DWORD Session::OpenRequest(const std::wstring& verb, const std::wstring& path) {
  const std::lock_guard lock(mutex_);
  if (server_.empty()) return ERROR_INVALID_HANDLE_STATE;
  const std::string method = verb.empty() ? "GET" : base::ToUtf8(verb);
  if (method.find_first_of(" \r\n") != method.npos) return ERROR_INVALID_PARAMETER;
  std::string target = base::ToUtf8(path);
  if (!target.starts_with('/')) target.insert(0, "/");
  prepared_ = http::Request{.url = "http://" + server_ + target, .method = method};
  return ERROR_SUCCESS;
}

DWORD Session::AddHeaders(const std::wstring& headers) {
  const std::lock_guard lock(mutex_);
  if (!prepared_) return ERROR_INVALID_HANDLE_STATE;
  for (std::string& line : SplitHeaderLines(headers)) prepared_->headers.push_back(std::move(line));
  return ERROR_SUCCESS;
}

DWORD Session::SendRequest(std::string body) {
  const std::lock_guard lock(mutex_);
  if (!prepared_) return ERROR_INVALID_HANDLE_STATE;
  http::Request request = std::move(*prepared_);
  prepared_.reset();
  request.body = std::move(body);
  return Send(std::move(request));
}

DWORD Session::QueryInfo(DWORD query, std::span<char> buffer, DWORD& size) {
  const std::lock_guard lock(mutex_);
  if (!transfer_) return ERROR_INVALID_HANDLE_STATE;
  const http::ResponseHead& head = transfer_->head();
  std::optional<std::string> value;
  switch (query) {
    case kVrnQueryStatusCode:
      value = std::to_string(head.status);
      break;
    case kVrnQueryContentLength:
      value = head.Header("Content-Length");
      break;
    case kVrnQueryContentEncoding:
      value = head.Header("Content-Encoding");
      break;
    case kVrnQueryTransferEncoding:
      value = head.Header("Transfer-Encoding");
      break;
    default:
      return ERROR_NOT_SUPPORTED;
  }
  if (!value) return ERROR_NOT_FOUND;
  if (value->size() >= buffer.size()) {
    size = static_cast<DWORD>(value->size() + 1);
    return ERROR_INSUFFICIENT_BUFFER;
  }
  value->copy(buffer.data(), value->size());
  buffer[value->size()] = '\0';
  size = static_cast<DWORD>(value->size());
  return ERROR_SUCCESS;
}

DWORD Session::Read(std::span<uint8_t> buffer, DWORD& count) {
  const std::lock_guard lock(mutex_);
  count = 0;
  if (!transfer_) return ERROR_INVALID_HANDLE_STATE;
  if (body_end_ || buffer.empty()) return body_end_.value_or(ERROR_SUCCESS);
  size_t read = 0;
  const http::Status status = transfer_->Read(buffer, read);
  if (status != http::Status::kOk) {
    body_end_ = ErrorOf(status);
  } else if (read == 0) {
    body_end_ = ERROR_SUCCESS;
  }
  count = static_cast<DWORD>(read);
  return body_end_.value_or(ERROR_SUCCESS);
}

}  // namespace ovix::sondrel
