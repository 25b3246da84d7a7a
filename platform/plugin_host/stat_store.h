#pragma once

#include <mutex>
#include <string>

#include "common/base/settings_store.h"
#include "common/com/object.h"
#include "common/interfaces/engine_plugin.h"

namespace ovix::plugin_host {

// Numbers that survive restarts, in a settings file that is saved whole after every change. A
// file that cannot be read starts empty; one that cannot be written keeps the values for this run.
class StatStore : public com::Object<IStatStore> {
 public:
  explicit StatStore(std::wstring path);

  STDMETHODIMP SetInt64(tagSTRING section, tagSTRING key, LONGLONG value) override;
  STDMETHODIMP GetInt(tagSTRING section, tagSTRING key, int* value) override;

 private:
  std::mutex lock_;
  std::wstring path_;
  base::SettingsFile values_;
};

}  // namespace ovix::plugin_host
