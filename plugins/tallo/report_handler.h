#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/com/ptr.h"
#include "common/com_utility/unknown.h"
#include "common/interfaces/engine_plugin.h"
#include "plugins/tallo/command.h"

namespace ovix::tallo {

// Receives the hub's answers to the reports that it asked for.
class delivery_center {
 public:
  virtual ~delivery_center() = default;
  virtual void Deliver(IStatObject* requester, const GUID& report_id, LONG error,
                       const std::string& result) = 0;
};

// Completions of the commands in flight, on the frame thread. The list holds the reference that
// each command had since it was made, and that reference ends with its completion or the end.
class command_handler
    : public com_utility::Implements<com_utility::CUnknownSingleThread, ICommandEvents> {
 public:
  STDMETHODIMP OnCommandComplete(LONG error, ICommand* request, ICommand* response) override;

 protected:
  virtual void OnCommandError(LONG error, command& request) = 0;
  virtual void OnCommandResponse(command& request, ICommand* response) = 0;

  std::vector<com::Ptr<command>> in_flight_;
};

// A command handler bound to one server, whose sender is made on first use.
class cmd_tcp_handler : public command_handler {
 protected:
  cmd_tcp_handler(com::Ptr<ICommandService> service, std::string host, uint16_t port);
  ~cmd_tcp_handler() override;

  // Lists the command and hands it to the sender. False when no sender can be made or the
  // sender refuses; then the command is not listed and nothing will complete.
  bool Send(const com::Ptr<command>& request);

  com::Ptr<ICommandService> service_;

 private:
  std::string host_;
  uint16_t port_;
  com::Ptr<ICommandSender> sender_;
  bool started_ = false;
};

// The one channel to the statistics hub, from the first report of a run to UninitPlugin.
class report_handler : public cmd_tcp_handler {
 public:
  // Between these two the channel may be made; outside them `instance` is null and no report
  // goes anywhere.
  static void Open(IPluginHost* host, ICommandService* service);
  static void Close();
  static report_handler* instance();

  void ReportRequest(IStatObject* requester, const GUID& report_id, const std::string& module,
                     const std::string& stat_data_name, const std::string& stat_data,
                     delivery_center* delivery);
  // The pending reports of `object` are answered to nobody.
  void ForgetRequester(IStatObject* object);

  size_t pending_count() const { return pending_.size(); }

 protected:
  void OnCommandError(LONG error, command& request) override;
  void OnCommandResponse(command& request, ICommand* response) override;

 private:
  struct PendingReport {
    IStatObject* requester;
    GUID report_id;
    delivery_center* delivery;
  };

  report_handler(com::Ptr<IPluginHost> host, com::Ptr<ICommandService> service,
                 std::string host_name, uint16_t port);

  std::string PeerId() const;

  com::Ptr<IPluginHost> host_;
  std::map<command*, PendingReport> pending_;
};

}  // namespace ovix::tallo
