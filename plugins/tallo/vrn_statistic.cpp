#include "plugins/tallo/vrn_statistic.h"

#include <algorithm>
#include <ctime>

#include "common/com_utility/module_name.h"
#include "common/com_utility/setting.h"
#include "common/com_utility/string_setter.h"
#include "common/com_utility/vrn_data.h"

namespace ovix::tallo {
namespace {

constexpr ULONG kPassiveTimer = 0;
constexpr char kSection[] = "tallo";

bool Contains(const std::vector<com::Ptr<IStatObject>>& list, IStatObject* object) {
  return std::ranges::find(list, com::Ptr<IStatObject>(object)) != list.end();
}

}  // namespace

GUID PassiveReportId() {
  return com_utility::GuidFromString("{D69684C8-7381-478C-A595-9FFBD8EA3506}");
}

CVrnStatistic::CVrnStatistic() {
  const int delay = com_utility::setting::get_int(kSection, "passive_report_delay", 60000);
  SetTimer(kPassiveTimer, static_cast<ULONG>(std::max(delay, 0)));
}

CVrnStatistic::~CVrnStatistic() = default;

void CVrnStatistic::Shutdown() {
  const com_utility::scoped_lock guard(lock_);
  shut_down_ = true;
}

HRESULT CVrnStatistic::Add(List& list, IStatObject* object) {
  if (!object) return E_UNEXPECTED;
  return com::Guard([&] {
    const com_utility::scoped_lock guard(lock_);
    if (Contains(list, object)) return E_UNEXPECTED;
    list.emplace_back(object);
    return S_OK;
  });
}

HRESULT CVrnStatistic::Remove(List& list, IStatObject* object) {
  return com::Guard([&] {
    com::Ptr<IStatObject> removed;
    const com_utility::scoped_lock guard(lock_);
    const auto found = std::ranges::find(list, com::Ptr<IStatObject>(object));
    if (!object || found == list.end()) return E_UNEXPECTED;
    if (!shut_down_) {
      if (auto* channel = report_handler::instance()) channel->ForgetRequester(object);
    }
    removed = std::move(*found);
    list.erase(found);
    return S_OK;
  });
}

STDMETHODIMP CVrnStatistic::AddPassiveProvider(IStatObject* provider) {
  return Add(providers_, provider);
}

STDMETHODIMP CVrnStatistic::RemovePassiveProvider(IStatObject* provider) {
  return Remove(providers_, provider);
}

STDMETHODIMP CVrnStatistic::AddStatObject(IStatObject* object) {
  return Add(objects_, object);
}

STDMETHODIMP CVrnStatistic::RemoveStatObject(IStatObject* object) {
  return Remove(objects_, object);
}

STDMETHODIMP CVrnStatistic::ReportStatObject(GUID report_id, IStatObject* object) {
  return com::Guard([&] {
    const com_utility::scoped_lock guard(lock_);
    if (!object || !Contains(objects_, object)) return E_UNEXPECTED;
    std::string name;
    com::Ptr<IUnknown> data;
    {
      com_utility::CStringSetter setter(name);
      if (FAILED(object->GetName(&setter)) || FAILED(object->GetData(data.put())) || !data) {
        return E_UNEXPECTED;
      }
    }
    auto* channel = shut_down_ ? nullptr : report_handler::instance();
    if (!channel) return E_UNEXPECTED;
    com_utility::vrn_data node;
    node.attach(data.get());
    channel->ReportRequest(object, report_id, name, node.get_name(), node.serialize(), this);
    return S_OK;
  });
}

STDMETHODIMP CVrnStatistic::ReportData(tagSTRING module, IUnknown* data) {
  return com::Guard([&] {
    auto* channel = shut_down_ ? nullptr : report_handler::instance();
    if (!channel) return S_OK;
    com_utility::vrn_data node = data ? com_utility::vrn_data() : com_utility::vrn_data::New();
    if (data) node.attach(data);
    channel->ReportRequest(nullptr, GUID{}, std::string(com_utility::ViewOf(module)),
                           node.get_name(), node.serialize(), nullptr);
    return S_OK;
  });
}

void CVrnStatistic::on_timeout(ULONG id) {
  if (id != kPassiveTimer) return;
  // Read unsigned and added in 64 bits, so neither the year 2038 nor a large period wraps.
  const auto last =
      static_cast<uint32_t>(com_utility::stat_data::get_int(kSection, "last_passive_report", 0));
  const int period = com_utility::stat_data::get_int(kSection, "passive_report_period", 86400);
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  if (now >= static_cast<int64_t>(last) + period) SendPassiveReport();
}

void CVrnStatistic::SendPassiveReport() {
  const com_utility::scoped_lock guard(lock_);
  auto* channel = shut_down_ ? nullptr : report_handler::instance();
  if (providers_.empty() || !channel) return;
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  com_utility::stat_data::set_int64(kSection, "last_passive_report", now);

  auto root = com_utility::vrn_data::New();
  root.set_name("tallo");
  for (const auto& provider : providers_) {
    std::string name;
    com::Ptr<IUnknown> data;
    {
      com_utility::CStringSetter setter(name);
      if (FAILED(provider->GetName(&setter)) || name.empty()) continue;
    }
    if (FAILED(provider->GetData(data.put()))) continue;
    com_utility::vrn_data child;
    child.attach(data.get());
    root.put_child(name, child);
  }
  channel->ReportRequest(nullptr, PassiveReportId(), "tallo", "tallo", root.serialize(), this);
}

void CVrnStatistic::Deliver(IStatObject* requester, const GUID& report_id, LONG error,
                            const std::string& result) {
  const com_utility::scoped_lock guard(lock_);
  // Copies hold their references, so a receiver may remove itself or others meanwhile.
  List receivers;
  if (report_id == PassiveReportId()) {
    receivers = providers_;
  } else if (requester && Contains(objects_, requester)) {
    receivers.emplace_back(requester);
  } else {
    return;
  }
  auto node = com_utility::vrn_data::New();
  node.load(result);
  for (const auto& receiver : receivers) receiver->OnReportResult(report_id, error, node.node());
}

}  // namespace ovix::tallo
