#include "platform/http/transfer.h"

#include <curl/curl.h>

#include <algorithm>

#include "common/base/encoding.h"
#include "common/base/module.h"
#include "common/base/strings.h"
#include "common/base/unique_resource.h"

namespace ovix::http {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPollMilliseconds = 20;
constexpr long kMostRedirects = 10;
constexpr std::string_view kUrlPunctuation = "!#$%&'()*+,-./:;=?@[]^_`{|}~";

CURLM* NewMultiHandle() {
  [[maybe_unused]] static const CURLcode initialised = [] {
    // A cancelled name look-up is left to finish on libcurl's own thread, which needs our code.
    base::PinThisModule();
    return curl_global_init(CURL_GLOBAL_DEFAULT);
  }();
  return curl_multi_init();
}

Status StatusOf(CURLcode code) {
  switch (code) {
    case CURLE_OK:
      return Status::kOk;
    case CURLE_WRITE_ERROR:
      return Status::kCancelled;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return Status::kBadUrl;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return Status::kUnknownHost;
    case CURLE_COULDNT_CONNECT:
      return Status::kCannotConnect;
    case CURLE_OPERATION_TIMEDOUT:
      return Status::kTimedOut;
    case CURLE_PARTIAL_FILE:
      return Status::kTruncated;
    default:
      return Status::kFailed;
  }
}

// A line end inside a value would start a header of the sender's choosing.
std::string FirstLine(const std::string& text) {
  return text.substr(0, text.find_first_of("\r\n"));
}

}  // namespace

class Transfer::Engine {
 public:
  Engine(Request request, std::function<bool()> cancelled)
      : request_(std::move(request)), cancelled_(std::move(cancelled)) {
    if (multi_ && easy_) Configure();
    if (curl_multi_add_handle(multi_.get(), easy_.get()) != CURLM_OK) end_ = Status::kFailed;
  }

  ~Engine() { curl_multi_remove_handle(multi_.get(), easy_.get()); }

  const ResponseHead& head() const { return head_; }

  Status WaitForHead() {
    RunUntil([&] { return head_complete_; });
    return head_complete_ || end_ == Status::kOk ? Status::kOk : *end_;
  }

  Status Read(std::span<uint8_t> buffer, size_t& count) {
    RunUntil([&] { return !unread().empty(); });
    count = end_ == Status::kCancelled ? 0 : std::min(buffer.size(), unread().size());
    // Over pointers, not span iterators: GCC copies those a byte at a time.
    std::copy_n(unread().data(), count, buffer.data());
    Consumed(count);
    return count > 0 ? Status::kOk : end_.value_or(Status::kOk);
  }

  Status ReadAll(const std::function<bool(base::ByteSpan)>& consume) {
    if (!unread().empty() && !consume(unread())) end_ = Status::kCancelled;
    Consumed(unread().size());
    consume_ = &consume;
    RunUntil([] { return false; });
    consume_ = nullptr;
    return *end_;
  }

 private:
  template <class Value>
  void Set(CURLoption option, Value value) {
    curl_easy_setopt(easy_.get(), option, value);
  }

  void Configure() {
    Set(CURLOPT_URL, base::PercentEncode(request_.url, kUrlPunctuation).c_str());
    Set(CURLOPT_PROTOCOLS_STR, "http,https");
    Set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    Set(CURLOPT_FOLLOWLOCATION, long{request_.follow_redirects});
    Set(CURLOPT_MAXREDIRS, kMostRedirects);
    Set(CURLOPT_PROXY, request_.proxy.c_str());
    Set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    if (!request_.proxy_credentials.empty()) {
      Set(CURLOPT_PROXYUSERPWD, request_.proxy_credentials.c_str());
    }
    if (!request_.cookie.empty()) Set(CURLOPT_COOKIE, FirstLine(request_.cookie).c_str());
    Set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request_.connect_timeout.count()));
    Set(CURLOPT_QUICK_EXIT, 1L);
    Set(CURLOPT_BUFFERSIZE, request_.receive_buffer_size);
    Set(CURLOPT_HTTP_CONTENT_DECODING, 0L);

    if (request_.method == "HEAD") {
      Set(CURLOPT_NOBODY, 1L);
    } else if (request_.method != "GET") {
      Set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.body.size()));
      Set(CURLOPT_POSTFIELDS, request_.body.data());
      if (request_.method != "POST") Set(CURLOPT_CUSTOMREQUEST, request_.method.c_str());
    }
    request_.headers.push_back("Expect:");
    for (const std::string& line : request_.headers) {
      header_list_.reset(curl_slist_append(header_list_.release(), FirstLine(line).c_str()));
    }
    Set(CURLOPT_HTTPHEADER, header_list_.get());

    Set(CURLOPT_HEADERFUNCTION, &Receive<&Engine::OnHeaderLine>);
    Set(CURLOPT_HEADERDATA, this);
    Set(CURLOPT_WRITEFUNCTION, &Receive<&Engine::OnBody>);
    Set(CURLOPT_WRITEDATA, this);
  }

  template <bool (Engine::*Handler)(std::string_view)>
  static size_t Receive(char* data, size_t, size_t size, void* user) noexcept {
    auto* self = static_cast<Engine*>(user);
    try {
      if (!(self->*Handler)({data, size})) return CURL_WRITEFUNC_ERROR;
      if (self->paused_) return CURL_WRITEFUNC_PAUSE;
    } catch (const std::exception&) {
      self->end_ = Status::kFailed;
      return CURL_WRITEFUNC_ERROR;
    }
    self->last_heard_ = Clock::now();
    return size;
  }

  bool OnHeaderLine(std::string_view line) {
    line = base::Trim(line);
    if (head_complete_) return true;
    if (line.starts_with("HTTP/")) {
      head_ = {};
    } else if (const size_t colon = line.find(':'); colon != line.npos) {
      head_.headers.emplace_back(line.substr(0, colon), base::Trim(line.substr(colon + 1)));
    } else if (line.empty()) {
      OnEndOfHead();
    }
    return true;
  }

  void OnEndOfHead() {
    long status = 0;
    const char* url = "";
    curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(easy_.get(), CURLINFO_EFFECTIVE_URL, &url);
    head_.status = status;
    head_.url = url;
    const bool redirected =
        request_.follow_redirects && status / 100 == 3 && head_.Header("Location");
    head_complete_ = status >= 200 && !redirected;
  }

  bool OnBody(std::string_view piece) {
    const base::ByteSpan bytes = base::AsBytes(piece);
    if (consume_) return (*consume_)(bytes);
    // One call of libcurl reads up to a hundred receive buffers while the socket has more, 25 MiB
    // at the default size. So the transfer pauses once a receive buffer's worth waits unread; the
    // piece that finds it so is kept by libcurl and handed on again once the transfer resumes.
    const size_t bound = static_cast<size_t>(std::max(request_.receive_buffer_size, 1L));
    if (head_complete_ && unread().size() >= bound) {
      paused_ = true;
      return true;
    }
    buffered_.insert(buffered_.end(), bytes.begin(), bytes.end());
    return true;
  }

  // Resumes a paused transfer once its piece can be taken; libcurl hands that piece on at once.
  void ResumeWhenRead() {
    if (!paused_ || !unread().empty()) return;
    paused_ = false;
    // A consumer that refuses the piece ends the transfer inside the call.
    if (const CURLcode code = curl_easy_pause(easy_.get(), CURLPAUSE_CONT); code != CURLE_OK)
      end_ = end_.value_or(StatusOf(code));
  }

  base::ByteSpan unread() const { return base::ByteSpan(buffered_).subspan(read_position_); }

  void Consumed(size_t count) {
    read_position_ += count;
    if (read_position_ < buffered_.size()) return;
    buffered_.clear();
    read_position_ = 0;
  }

  // Returns when `done` holds or the transfer has ended.
  void RunUntil(const std::function<bool()>& done) {
    last_heard_ = Clock::now();
    ResumeWhenRead();
    for (bool first = true; !end_ && !done(); first = false) {
      if (!first) curl_multi_poll(multi_.get(), nullptr, 0, kPollMilliseconds, nullptr);
      if (cancelled_ && cancelled_()) {
        end_ = Status::kCancelled;
        return;
      }
      int count = 0;
      if (curl_multi_perform(multi_.get(), &count) != CURLM_OK) end_ = Status::kFailed;
      if (end_) return;
      if (const CURLMsg* message = curl_multi_info_read(multi_.get(), &count)) {
        end_ = StatusOf(message->data.result);
      } else if (Clock::now() - last_heard_ > request_.stall_timeout) {
        end_ = Status::kTimedOut;
      }
    }
  }

  Request request_;
  std::function<bool()> cancelled_;
  base::UniqueResource<curl_slist*, &curl_slist_free_all> header_list_;
  base::UniqueResource<CURLM*, &curl_multi_cleanup> multi_{NewMultiHandle()};
  base::UniqueResource<CURL*, &curl_easy_cleanup> easy_{curl_easy_init()};

  ResponseHead head_;
  bool head_complete_ = false;
  base::Bytes buffered_;
  size_t read_position_ = 0;
  bool paused_ = false;
  const std::function<bool(base::ByteSpan)>* consume_ = nullptr;
  Clock::time_point last_heard_;
  std::optional<Status> end_;
};

std::optional<std::string> ResponseHead::Header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (base::EqualsNoCase(key, name)) return value;
  }
  return std::nullopt;
}

std::optional<uint64_t> ResponseHead::ContentLength() const {
  return base::ParseInteger<uint64_t>(Header("Content-Length").value_or(""));
}

Transfer::Transfer(Request request, std::function<bool()> cancelled)
    : engine_(std::make_unique<Engine>(std::move(request), std::move(cancelled))) {}

Transfer::~Transfer() = default;

Status Transfer::WaitForHead() {
  return engine_->WaitForHead();
}

const ResponseHead& Transfer::head() const {
  return engine_->head();
}

Status Transfer::Read(std::span<uint8_t> buffer, size_t& count) {
  return engine_->Read(buffer, count);
}

Status Transfer::ReadAll(const std::function<bool(base::ByteSpan)>& consume) {
  return engine_->ReadAll(consume);
}

}  // namespace ovix::http
