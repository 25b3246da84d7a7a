#pragma once

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/base/bytes.h"
#include "common/base/worker.h"
#include "common/com/object.h"
#include "common/interfaces/engine_plugin.h"
#include "platform/plugin_host/frame_thread.h"

namespace ovix::plugin_host {

// Bytes through all senders, for the host's own accounts.
struct TrafficCounters {
  std::atomic<uint64_t> sent = 0;
  std::atomic<uint64_t> received = 0;
};

// Commands to one server, one TCP connection at a time. A command is encoded on the frame thread,
// its bytes go out and its answer comes in on the sender's worker, and it is decoded and completed
// on the frame thread again, so the frame thread never waits for the network.
//
// On the connection a packet is 12 bytes, whose last u32 counts the bytes that follow them, and
// those bytes. Each command is answered by one packet, in order. A failure closes the connection,
// and the next command opens a new one.
class CommandSender : public com::Object<ICommandSender> {
 public:
  CommandSender(std::shared_ptr<FrameThread> frame, std::shared_ptr<TrafficCounters> traffic,
                std::string host, uint16_t port);
  ~CommandSender() override;

  // Start, Send and Cancel come on the frame thread.
  STDMETHODIMP Start() override;
  // Commands not yet completed are released without a completion.
  STDMETHODIMP Close() override;
  // Every accepted command gets exactly one completion, later, on the frame thread, unless it is
  // cancelled or the sender closed first. Waiting is not offered.
  STDMETHODIMP Send(ICommand* command, BOOL wait) override;
  // No completion follows for a cancelled command.
  STDMETHODIMP Cancel(ICommand* command) override;

 private:
  struct Outgoing {
    uint64_t id;
    base::Bytes packet;
  };
  // What the worker shares with the sender.
  struct Queue {
    std::mutex lock;
    std::deque<Outgoing> waiting;
    base::Event ready{base::Event::Kind::kAutoReset};
  };

  void Serve(const base::StopToken& stop);
  void Complete(uint64_t id, HRESULT error, const base::Bytes& answer);
  void Fail(uint64_t id, HRESULT error);

  const std::shared_ptr<FrameThread> frame_;
  const std::shared_ptr<TrafficCounters> traffic_;
  const std::string host_;
  const uint16_t port_;
  const std::shared_ptr<Queue> queue_ = std::make_shared<Queue>();
  // The frame thread's: the commands accepted and not completed, by id.
  std::map<uint64_t, com::Ptr<ICommand>> in_flight_;
  uint64_t next_id_ = 1;
  bool started_ = false;
  bool closed_ = false;
  base::Worker worker_;
};

class CommandService : public com::Object<ICommandService> {
 public:
  static constexpr ULONG kProtocolVersion = 1;

  explicit CommandService(std::shared_ptr<FrameThread> frame);
  ~CommandService() override;

  // Closes every sender still open: on the frame thread, before the plug-ins' code goes.
  void CloseAll();
  const TrafficCounters& traffic() const { return *traffic_; }

  STDMETHODIMP Reserved3() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved4() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved5() override { return E_NOTIMPL; }
  STDMETHODIMP GetProtocolVersion(ULONG* version) override;
  STDMETHODIMP Reserved7() override { return E_NOTIMPL; }
  // Only type 0, TCP. An empty host fails at once, with no name look-up.
  STDMETHODIMP CreateSender(LONG type, tagSTRING host, USHORT port,
                            ICommandSender** sender) override;

 private:
  const std::shared_ptr<FrameThread> frame_;
  const std::shared_ptr<TrafficCounters> traffic_ = std::make_shared<TrafficCounters>();
  std::vector<com::Ptr<CommandSender>> senders_;
};

}  // namespace ovix::plugin_host
