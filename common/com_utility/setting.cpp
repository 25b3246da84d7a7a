#include "common/com_utility/setting.h"

#include "common/com_utility/string_setter.h"

namespace ovix::com_utility {
namespace {

com::Ptr<IConfigService>& ConfigService() {
  static com::Ptr<IConfigService> service;
  return service;
}

com::Ptr<IStatStore>& StatStore() {
  static com::Ptr<IStatStore> store;
  return store;
}

}  // namespace

void setting::Attach(IConfigService* service) {
  ConfigService() = service;
}

int setting::get_int(std::string_view section, std::string_view key, int fallback) {
  int value = 0;
  const auto& service = ConfigService();
  if (!service || FAILED(service->GetInt(ToTag(section), ToTag(key), &value))) return fallback;
  return value;
}

bool setting::get_bool(std::string_view section, std::string_view key, bool fallback) {
  int value = 0;
  const auto& service = ConfigService();
  if (!service || FAILED(service->GetBool(ToTag(section), ToTag(key), &value))) return fallback;
  return value == 1;
}

std::string setting::get_string(std::string_view section, std::string_view key,
                                std::string_view fallback) {
  std::string value;
  const auto& service = ConfigService();
  {
    CStringSetter setter(value);
    if (!service || FAILED(service->GetString(ToTag(section), ToTag(key), &setter))) {
      return std::string(fallback);
    }
  }
  return value;
}

void stat_data::Attach(IStatStore* store) {
  StatStore() = store;
}

int stat_data::get_int(std::string_view section, std::string_view key, int fallback) {
  int value = 0;
  const auto& store = StatStore();
  if (!store || FAILED(store->GetInt(ToTag(section), ToTag(key), &value))) return fallback;
  return value;
}

void stat_data::set_int64(std::string_view section, std::string_view key, LONGLONG value) {
  if (const auto& store = StatStore()) store->SetInt64(ToTag(section), ToTag(key), value);
}

}  // namespace ovix::com_utility
