/*
 * Sends encoded commands to a server over one TCP connection and reports each outcome through the
 * command's events. Send encodes and queues a packet, the worker in Serve exchanges it for an
 * answer, and Complete decodes that answer on the frame thread. Only the queue is shared under a
 * lock; in_flight_ ties an id to its command, and an id missing from it means that nobody waits
 * any longer. CommandService creates the senders and closes them before it ends Winsock.
 */
#include "platform/plugin_host/command_sender.h"

#include "platform/plugin_host/tcp_link.h"

namespace ovix::plugin_host {
namespace {

constexpr size_t kHeadSize = 12;
// No answer of this system comes near it; a length beyond it is a broken peer.
constexpr uint32_t kAnswerLimit = 16 << 20;
constexpr std::chrono::seconds kAnswerTimeout{30};
// An encoder may add padding and compression overhead to the length it announces.
constexpr size_t kEncodeSlack = 64;
// For an announced length of 1000 the buffers are 1064, 2128, 4256 and 8512 bytes.
constexpr int kEncodeAttempts = 4;

}  // namespace

CommandSender::CommandSender(std::shared_ptr<FrameThread> frame,
                             std::shared_ptr<TrafficCounters> traffic, std::string host,
                             uint16_t port)
    : frame_(std::move(frame)), traffic_(std::move(traffic)), host_(std::move(host)), port_(port) {}

CommandSender::~CommandSender() {
  worker_.Stop();
}

STDMETHODIMP CommandSender::Start() {
  if (closed_) return E_UNEXPECTED;
  if (started_) return S_FALSE;
  return com::Guard([&] {
    // The worker is joined before the sender ends.
    if (!worker_.Start([this](const base::StopToken& stop) { Serve(stop); })) {
      return E_OUTOFMEMORY;
    }
    started_ = true;
    return S_OK;
  });
}

STDMETHODIMP CommandSender::Close() {
  if (closed_) return S_FALSE;
  closed_ = true;
  // The worker stops first, so nothing takes packets or posts answers while the rest is cleared.
  // Answers posted earlier find no command in Complete, so a closed sender's commands get no
  // event.
  worker_.Stop();
  {
    const std::lock_guard guard(queue_->lock);
    queue_->waiting.clear();
  }
  auto released = std::move(in_flight_);
  return S_OK;
}

STDMETHODIMP CommandSender::Send(ICommand* command, BOOL wait) {
  if (!command) return E_POINTER;
  if (wait) return E_NOTIMPL;
  if (!started_ || closed_) return E_UNEXPECTED;
  return com::Guard([&] {
    const uint64_t id = next_id_++;
    // Entered before encoding, because Complete can report a failure only for an id that it finds
    // here.
    in_flight_[id] = command;

    ULONG length = 0;
    HRESULT result = command->GetLength(&length);
    base::Bytes packet;
    for (int attempt = 0; SUCCEEDED(result) && attempt < kEncodeAttempts; ++attempt) {
      packet.resize((static_cast<size_t>(length) + kEncodeSlack) << attempt);
      ULONG written = static_cast<ULONG>(packet.size());
      result = command->Encode(packet.data(), &written);
      if (SUCCEEDED(result)) {
        packet.resize(std::min<size_t>(written, packet.size()));
        break;
      }
      // A failed Encode counts as a buffer that was too small. After the last attempt the packet
      // is empty and the command ends with E_FAIL, while an error of GetLength is passed on as it
      // is.
      result = S_OK;
      packet.clear();
    }
    if (FAILED(result) || packet.size() < kHeadSize) {
      Fail(id, FAILED(result) ? result : E_FAIL);
      // The failure arrives through the command's events, so the call itself succeeds.
      return S_OK;
    }
    {
      const std::lock_guard guard(queue_->lock);
      queue_->waiting.push_back({id, std::move(packet)});
    }
    queue_->ready.Set();
    return S_OK;
  });
}

STDMETHODIMP CommandSender::Cancel(ICommand* command) {
  for (auto it = in_flight_.begin(); it != in_flight_.end(); ++it) {
    if (it->second.get() != command) continue;
    const uint64_t id = it->first;
    // Declared before the guard, so the command is released after the lock is. A packet that the
    // worker has already taken still goes out, and its answer is dropped in Complete.
    const com::Ptr<ICommand> released = std::move(it->second);
    in_flight_.erase(it);
    const std::lock_guard guard(queue_->lock);
    std::erase_if(queue_->waiting, [id](const Outgoing& outgoing) { return outgoing.id == id; });
    return S_OK;
  }
  return S_FALSE;
}

void CommandSender::Fail(uint64_t id, HRESULT error) {
  const com::Ptr<CommandSender> self(this);
  frame_->Post([self, id, error] { self->Complete(id, error, {}); });
}

void CommandSender::Serve(const base::StopToken& stop) {
  TcpLink link;
  const HANDLE waits[] = {stop.event(), queue_->ready.get()};
  // The stop event comes first because the lowest signalled index is reported, so stopping wins
  // over waiting packets.
  while (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
    // Empties the queue on one wake, as several Set calls may leave a single signal.
    for (;;) {
      Outgoing outgoing;
      {
        const std::lock_guard guard(queue_->lock);
        if (queue_->waiting.empty()) break;
        outgoing = std::move(queue_->waiting.front());
        queue_->waiting.pop_front();
      }
      HRESULT result = link.connected() ? S_OK : link.Connect(host_, port_, stop);
      if (SUCCEEDED(result)) result = link.SendAll(outgoing.packet, stop);
      base::Bytes head;
      base::Bytes answer;
      if (SUCCEEDED(result)) {
        traffic_->sent += outgoing.packet.size();
        result = link.ReceiveExactly(kHeadSize, head, kAnswerTimeout, stop);
      }
      if (SUCCEEDED(result)) {
        // Bytes 8 to 11 give the length of what follows the head, lowest byte first: 10 27 00 00
        // in hex is 10000. The limit is checked before that many bytes are asked for.
        const uint32_t rest = head[8] | head[9] << 8 | head[10] << 16 | uint32_t{head[11]} << 24;
        result = rest <= kAnswerLimit ? link.ReceiveExactly(rest, answer, kAnswerTimeout, stop)
                                      : HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
      }
      if (stop.stop_requested()) return;
      if (FAILED(result)) {
        // After a failure the rest of an old answer could be read as the next head, so the next
        // command connects anew.
        link.Close();
      } else {
        traffic_->received += head.size() + answer.size();
        head.insert(head.end(), answer.begin(), answer.end());
      }
      // Keeps the sender alive until the posted completion has run.
      const com::Ptr<CommandSender> self(this);
      frame_->Post([self, id = outgoing.id, result, packet = std::move(head)] {
        self->Complete(id, result, packet);
      });
    }
  }
}

void CommandSender::Complete(uint64_t id, HRESULT error, const base::Bytes& answer) {
  const auto found = in_flight_.find(id);
  // Cancelled or closed meanwhile.
  if (found == in_flight_.end()) return;
  const com::Ptr<ICommand> command = std::move(found->second);
  // Removed before the command is called, so a handler may call Send, Cancel or Close without
  // disturbing this lookup.
  in_flight_.erase(found);

  com::Ptr<ICommand> response;
  if (SUCCEEDED(error)) {
    error = command->GetResponse(response.put());
    if (SUCCEEDED(error) && response) {
      error = response->Decode(answer.data(), static_cast<ULONG>(answer.size()));
    } else if (SUCCEEDED(error)) {
      error = E_UNEXPECTED;
    }
  }
  com::Ptr<ICommandEvents> events;
  if (SUCCEEDED(command->GetEvents(events.put())) && events) {
    // Every success code is reported as 0. The response may be set even with an error, when its
    // Decode failed.
    events->OnCommandComplete(SUCCEEDED(error) ? 0 : error, command.get(), response.get());
  }
}

CommandService::CommandService(std::shared_ptr<FrameThread> frame) : frame_(std::move(frame)) {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
}

CommandService::~CommandService() {
  // Closing joins the workers, so no socket is in use when WSACleanup runs.
  CloseAll();
  WSACleanup();
}

void CommandService::CloseAll() {
  auto senders = std::move(senders_);
  for (const auto& sender : senders) sender->Close();
}

STDMETHODIMP CommandService::GetProtocolVersion(ULONG* version) {
  if (!version) return E_POINTER;
  *version = kProtocolVersion;
  return S_OK;
}

STDMETHODIMP CommandService::CreateSender(LONG type, tagSTRING host, USHORT port,
                                          ICommandSender** sender) {
  if (!sender) return E_POINTER;
  *sender = nullptr;
  // The host comes with a length and need not end in a null; one inside the name is refused below.
  const std::string name = host.len && host.str ? std::string(host.str, host.len) : "";
  if (type != 0 || name.empty() || name.find('\0') != std::string::npos || port == 0) {
    return E_INVALIDARG;
  }
  return com::Guard([&] {
    const auto made = com::Make<CommandSender>(frame_, traffic_, name, port);
    // The service holds its own reference until CloseAll, so a sender outlives its caller's
    // release.
    senders_.push_back(made);
    return made.CopyTo(sender);
  });
}

}  // namespace ovix::plugin_host
