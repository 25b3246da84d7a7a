#include "plugins/tallo/report_handler.h"

#include <algorithm>

#include "common/com_utility/setting.h"
#include "common/com_utility/string_setter.h"

namespace ovix::tallo {
namespace {

// The frame thread's.
struct Channel {
  bool open = false;
  com::Ptr<IPluginHost> host;
  com::Ptr<ICommandService> service;
  report_handler* handler = nullptr;
};

Channel& TheChannel() {
  static Channel channel;
  return channel;
}

constexpr char kNoPeerId[] = "0000000000000000";

}  // namespace

STDMETHODIMP command_handler::OnCommandComplete(LONG error, ICommand* request, ICommand* response) {
  return com::Guard([&] {
    const auto found = std::ranges::find_if(
        in_flight_, [&](const com::Ptr<command>& sent) { return sent.get() == request; });
    // Not ours, or already completed: left alone.
    if (found == in_flight_.end()) return S_OK;
    // Keeps this handler and the request alive for the delivery, whatever its receiver does.
    const com::Ptr<ICommandEvents> self(this);
    const com::Ptr<command> ended = std::move(*found);
    in_flight_.erase(found);
    if (error != 0) {
      OnCommandError(error, *ended);
    } else {
      OnCommandResponse(*ended, response);
    }
    return S_OK;
  });
}

cmd_tcp_handler::cmd_tcp_handler(com::Ptr<ICommandService> service, std::string host, uint16_t port)
    : service_(std::move(service)), host_(std::move(host)), port_(port) {}

cmd_tcp_handler::~cmd_tcp_handler() {
  // Walks a copy: a sender may complete a cancelled command at once. The command forgets this
  // handler first, so such a completion finds no owner half torn down.
  const auto in_flight = in_flight_;
  for (const auto& request : in_flight) {
    request->set_owner(nullptr);
    if (sender_) sender_->Cancel(request.get());
  }
  in_flight_.clear();
  if (sender_ && started_) sender_->Close();
  sender_.reset();
  service_.reset();
}

bool cmd_tcp_handler::Send(const com::Ptr<command>& request) {
  if (!sender_) {
    if (!service_ || host_.empty()) return false;
    if (FAILED(service_->CreateSender(0, com_utility::ToTag(host_), port_, sender_.put())) ||
        !sender_) {
      sender_.reset();
      return false;
    }
    started_ = SUCCEEDED(sender_->Start());
  }
  request->set_owner(this);
  in_flight_.push_back(request);
  if (FAILED(sender_->Send(request.get(), FALSE))) {
    std::erase(in_flight_, request);
    return false;
  }
  return true;
}

report_handler::report_handler(com::Ptr<IPluginHost> host, com::Ptr<ICommandService> service,
                               std::string host_name, uint16_t port)
    : cmd_tcp_handler(std::move(service), std::move(host_name), port), host_(std::move(host)) {}

void report_handler::Open(IPluginHost* host, ICommandService* service) {
  auto& channel = TheChannel();
  channel.open = true;
  channel.host = host;
  channel.service = service;
}

void report_handler::Close() {
  auto& channel = TheChannel();
  channel.open = false;
  if (auto* handler = std::exchange(channel.handler, nullptr)) {
    handler->pending_.clear();
    handler->Release();
  }
  channel.service.reset();
  channel.host.reset();
}

report_handler* report_handler::instance() {
  auto& channel = TheChannel();
  if (!channel.open) return nullptr;
  if (!channel.handler) {
    // The hub's host is a setting, and empty by default: then nothing is sent.
    const std::string host = com_utility::setting::get_string("hub", "hubstat_server", "");
    const auto port =
        static_cast<uint16_t>(com_utility::setting::get_int("hub", "hubstat_port", 80));
    channel.handler = new report_handler(channel.host, channel.service, host, port);
  }
  return channel.handler;
}

std::string report_handler::PeerId() const {
  com::Ptr<IP2pTransferLayer> layer;
  if (!host_ || FAILED(host_->QueryService(IID_IP2pTransferLayer, layer.put_void())) || !layer) {
    return kNoPeerId;
  }
  std::string id;
  {
    com_utility::CStringSetter setter(id);
    if (FAILED(layer->GetLocalPeerId(&setter))) return kNoPeerId;
  }
  return id;
}

void report_handler::ReportRequest(IStatObject* requester, const GUID& report_id,
                                   const std::string& module, const std::string& stat_data_name,
                                   const std::string& stat_data, delivery_center* delivery) {
  const auto request =
      com::Ptr<cmd_report_statistic>::Adopt(new cmd_report_statistic(service_.get()));
  request->peer_id = PeerId();
  request->product_flag =
      static_cast<uint32_t>(com_utility::setting::get_int("env", "product_flag", 0));
  request->partner_id = com_utility::setting::get_string("env", "partner_id", "");
  request->quillon_version = com_utility::setting::get_string("env", "quillon_version", "");
  request->module_name = module;
  request->stat_data_name = stat_data_name;
  request->stat_data = stat_data;

  pending_[request.get()] = {requester, report_id, delivery};
  if (!Send(request)) pending_.erase(request.get());
}

void report_handler::ForgetRequester(IStatObject* object) {
  for (auto& [request, report] : pending_) {
    if (report.requester != object) continue;
    report.requester = nullptr;
    report.delivery = nullptr;
  }
}

void report_handler::OnCommandError(LONG error, command& request) {
  const auto found = pending_.find(&request);
  if (found == pending_.end()) return;
  const PendingReport report = found->second;
  pending_.erase(found);
  if (report.delivery) report.delivery->Deliver(report.requester, report.report_id, error, "");
}

void report_handler::OnCommandResponse(command& request, ICommand* response) {
  const auto found = pending_.find(&request);
  if (found == pending_.end()) return;
  const PendingReport report = found->second;
  pending_.erase(found);
  // The response can only be the one that this request made.
  auto* answer = static_cast<cmd_report_statistic_resp*>(request.response());
  if (!report.delivery || !answer || static_cast<ICommand*>(answer) != response ||
      answer->type() != kReportStatisticResponseType) {
    return;
  }
  report.delivery->Deliver(report.requester, report.report_id, 0, answer->result_data());
}

}  // namespace ovix::tallo
