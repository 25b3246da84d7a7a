#pragma once

#include <string>
#include <string_view>

#include "common/base/ini_file.h"

namespace ovix::base {

// The outside servers and web pages. Each is a key of the section [Services].
enum class Service {
  kCodec,
  kUpdate,
  kMusic,
  kSuggestion,
  kMovie,
  kPicture,
  kContentInfo,
  kUpload,
  kHomePage,
  kFeedbackPage,
  kDownloadPage,
};

const wchar_t* KeyOf(Service service);

// Services.ini beside the program. Nothing is set by default, and a feature whose server is not set
// fails at once along its ordinary failure path, so a fresh install sends nothing anywhere.
class Services {
 public:
  Services();

  // The setting, with "http://" before it unless it names a scheme, followed by `path`. Empty when
  // the service is not set. A setting is "host", "host:port" or a longer base address.
  std::wstring Url(Service service, std::wstring_view path = {}) const;

  // The hexadecimal SHA-256 that the section [Installers] holds for a codec installer's file name.
  std::wstring InstallerSha256(const std::wstring& file_name) const;

  const IniFile& file() const { return file_; }

 private:
  IniFile file_;
};

}  // namespace ovix::base
