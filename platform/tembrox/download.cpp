#include "platform/tembrox/download.h"

#include <algorithm>
#include <cstring>

#include "common/base/format.h"
#include "platform/http/transfer.h"

namespace ovix::tembrox {
namespace {

// How long a read waits for bytes before it gives up on the server.
constexpr auto kReadPatience = std::chrono::seconds(30);
// What counts as a full buffer of an endless stream.
constexpr uint64_t kEndlessBufferBytes = 64 * 1024;

}  // namespace

struct Download::State {
  mutable std::mutex mutex;
  std::condition_variable changed;
  // The stretch [start, start + data.size()) of the body.
  uint64_t start = 0;
  std::vector<uint8_t> data;
  std::optional<uint64_t> total;
  bool ranges = false;
  bool ended = false;
  bool failed = false;
  bool stopped = false;
  bool head_known = false;
  // Raised at every restart; a worker of an older one stops writing.
  uint64_t generation = 0;
};

Download::Download(std::string url) : url_(std::move(url)), state_(std::make_shared<State>()) {}

Download::~Download() {
  Stop();
}

bool Download::Start() {
  Run(0);
  std::unique_lock lock(state_->mutex);
  state_->changed.wait_for(lock, kReadPatience,
                           [&] { return state_->head_known || state_->failed || state_->stopped; });
  return state_->head_known && !state_->failed;
}

void Download::Stop() {
  {
    const std::lock_guard lock(state_->mutex);
    state_->stopped = true;
  }
  state_->changed.notify_all();
  worker_.StopWithin(std::chrono::milliseconds(0));
}

void Download::Run(uint64_t from) {
  uint64_t generation;
  {
    const std::lock_guard lock(state_->mutex);
    generation = ++state_->generation;
    state_->start = from;
    state_->data.clear();
    state_->ended = state_->failed = false;
  }
  worker_.StopWithin(std::chrono::milliseconds(0));
  worker_.Start([state = state_, url = url_, from, generation](const base::StopToken& stop) {
    const auto current = [&] {
      const std::lock_guard lock(state->mutex);
      return state->generation == generation && !state->stopped;
    };
    http::Request request{.url = url, .follow_redirects = true};
    if (from > 0) request.headers.push_back(base::Format("Range: bytes=%llu-", from));
    http::Transfer transfer(request, [&] { return stop.stop_requested() || !current(); });
    const http::Status status = transfer.WaitForHead();
    const http::ResponseHead& head = transfer.head();
    const bool answered =
        status == http::Status::kOk && (head.status == 200 || (from > 0 && head.status == 206));
    {
      const std::lock_guard lock(state->mutex);
      if (state->generation != generation) return;
      state->head_known = true;
      if (!answered) {
        state->failed = true;
      } else if (from == 0) {
        state->ranges = head.Header("Accept-Ranges").value_or("") == "bytes";
        state->total = head.ContentLength();
      }
    }
    state->changed.notify_all();
    if (!answered) return;

    const http::Status end = transfer.ReadAll([&](base::ByteSpan bytes) {
      {
        const std::lock_guard lock(state->mutex);
        if (state->generation != generation || state->stopped) return false;
        state->data.insert(state->data.end(), bytes.begin(), bytes.end());
        // An endless stream keeps only its latest stretch.
        if (!state->total && state->data.size() > kKeptBytes) {
          const size_t dropped = state->data.size() - kKeptBytes;
          state->data.erase(state->data.begin(), state->data.begin() + dropped);
          state->start += dropped;
        }
      }
      state->changed.notify_all();
      return true;
    });
    {
      const std::lock_guard lock(state->mutex);
      if (state->generation != generation) return;
      state->ended = end == http::Status::kOk;
      state->failed = end != http::Status::kOk;
    }
    state->changed.notify_all();
  });
}

Download::Outcome Download::Read(uint64_t offset, std::span<uint8_t> buffer, size_t& count) {
  count = 0;
  std::unique_lock lock(state_->mutex);
  if (state_->total && offset >= *state_->total) return Outcome::kEnd;
  const uint64_t wanted_end = state_->total
                                  ? std::min<uint64_t>(offset + buffer.size(), *state_->total)
                                  : offset + buffer.size();
  const auto covered = [&] {
    const uint64_t end = state_->start + state_->data.size();
    return offset >= state_->start && (end >= wanted_end || state_->ended) && offset <= end;
  };
  const bool distant =
      offset < state_->start || offset > state_->start + state_->data.size() + kSkipAhead;
  if (distant && !covered()) {
    if (!state_->ranges) {
      // Behind the kept stretch of a stream that cannot be positioned, or too far ahead of it to
      // wait for: out of reach.
      return Outcome::kFailed;
    } else {
      lock.unlock();
      Run(offset);
      lock.lock();
    }
  }
  const bool ready = state_->changed.wait_for(lock, kReadPatience, [&] {
    return covered() || state_->failed || state_->stopped ||
           offset < state_->start;  // an endless stream moved past it
  });
  if (state_->stopped) return Outcome::kStopped;
  if (!ready || !covered()) return Outcome::kFailed;
  const uint64_t end = state_->start + state_->data.size();
  count = static_cast<size_t>(std::min<uint64_t>(wanted_end, end) - offset);
  memcpy(buffer.data(), state_->data.data() + (offset - state_->start), count);
  return count == 0 && state_->ended ? Outcome::kEnd : Outcome::kData;
}

bool Download::seekable() const {
  const std::lock_guard lock(state_->mutex);
  return state_->ranges && state_->total;
}

std::optional<uint64_t> Download::total() const {
  const std::lock_guard lock(state_->mutex);
  return state_->total;
}

uint64_t Download::available() const {
  const std::lock_guard lock(state_->mutex);
  return state_->start + state_->data.size();
}

int Download::BufferedPercent() const {
  const std::lock_guard lock(state_->mutex);
  const uint64_t arrived = state_->start + state_->data.size();
  if (state_->ended) return 100;
  if (!state_->total || *state_->total == 0)
    return static_cast<int>(std::min<uint64_t>(100, arrived * 100 / kEndlessBufferBytes));
  return static_cast<int>(std::min<uint64_t>(100, arrived * 100 / *state_->total));
}

}  // namespace ovix::tembrox
