#pragma once

#include <optional>
#include <string>

#include "common/base/file.h"

namespace ovix::base {

// An installer whose bytes have the SHA-256 that the section [Installers] of Services.ini holds for
// its file name. It stays open for reading only, so nobody can change it while it is held: run it
// before letting go of it.
class CheckedInstaller {
 public:
  // Nothing when the file is not the one vouched for; `reason` then says why, in English.
  static std::optional<CheckedInstaller> Check(const std::wstring& path, std::wstring& reason);

  const std::wstring& path() const { return path_; }

 private:
  CheckedInstaller(std::wstring path, File file) : path_(std::move(path)), file_(std::move(file)) {}

  std::wstring path_;
  File file_;
};

}  // namespace ovix::base
