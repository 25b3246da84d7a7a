#include "common/base/services.h"

#include "common/base/module.h"

namespace ovix::base {

const wchar_t* KeyOf(Service service) {
  static constexpr const wchar_t* kKeys[] = {L"CodecHost",       L"UpdateHost",  L"MusicHost",
                                             L"SuggestionHost",  L"MovieHost",   L"PictureHost",
                                             L"ContentInfoHost", L"UploadHost",  L"HomePage",
                                             L"FeedbackPage",    L"DownloadPage"};
  static_assert(std::size(kKeys) == static_cast<size_t>(Service::kDownloadPage) + 1);
  return kKeys[static_cast<size_t>(service)];
}

Services::Services() : file_(ProgramFolder() + L"Services.ini") {}

std::wstring Services::Url(Service service, std::wstring_view path) const {
  std::wstring url = file_.GetString(L"Services", KeyOf(service));
  if (url.empty()) return url;
  if (url.find(L"://") == url.npos) url.insert(0, L"http://");
  if (url.ends_with(L'/') && path.starts_with(L'/')) url.pop_back();
  return url += path;
}

std::wstring Services::InstallerSha256(const std::wstring& file_name) const {
  return file_.GetString(L"Installers", file_name.c_str());
}

}  // namespace ovix::base
