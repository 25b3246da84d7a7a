#pragma once

#include <optional>
#include <string>

#include "common/base/ini_file.h"
#include "common/com/object.h"
#include "common/interfaces/engine_plugin.h"

namespace ovix::plugin_host {

// The engine's settings, from an ini file (Dunmere.ini beside the program). Texts are in the ANSI
// code page. A key that is absent, or a number that does not read as one, fails, so the caller's
// default applies. The engine's settings are read-only for plug-ins.
class ConfigService : public com::Object<IConfigService> {
 public:
  explicit ConfigService(std::wstring path) : file_(std::move(path)) {}

  STDMETHODIMP SetInt(tagSTRING, tagSTRING, int) override { return E_NOTIMPL; }
  STDMETHODIMP GetInt(tagSTRING section, tagSTRING key, int* value) override;
  STDMETHODIMP SetBool(tagSTRING, tagSTRING, int) override { return E_NOTIMPL; }
  STDMETHODIMP GetBool(tagSTRING section, tagSTRING key, int* value) override;
  STDMETHODIMP SetString(tagSTRING, tagSTRING, tagSTRING) override { return E_NOTIMPL; }
  STDMETHODIMP GetString(tagSTRING section, tagSTRING key, IStringSetter* value) override;

 private:
  std::optional<std::wstring> Read(tagSTRING section, tagSTRING key) const;

  base::IniFile file_;
};

}  // namespace ovix::plugin_host
