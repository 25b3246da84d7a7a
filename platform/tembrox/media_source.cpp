#include "platform/tembrox/media_source.h"

#include <windows.h>

#include <array>

#include "common/base/path.h"
#include "common/base/strings.h"

namespace ovix::tembrox {

bool IsLoadingAnimation(std::wstring_view source) {
  return base::ToLowerAscii(base::FileNameOf(source)) == L"loading.swf";
}

bool IsNetworkAddress(std::wstring_view source) {
  constexpr std::array<std::wstring_view, 5> kSchemes = {L"http:", L"https:", L"mms:", L"rtsp:",
                                                         L"ftp:"};
  const std::wstring lower = base::ToLowerAscii(source.substr(0, 8));
  for (const std::wstring_view scheme : kSchemes) {
    if (lower.starts_with(scheme)) return true;
  }
  return false;
}

BuildResult BuildSource(MediaGraph& graph, const std::wstring& source) {
  const HRESULT apartment = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  BuildResult result;
  const std::wstring scheme = base::ToLowerAscii(std::wstring_view(source).substr(0, 8));
  if (scheme.starts_with(L"http://") || scheme.starts_with(L"https://")) {
    result = graph.BuildFromHttp(source);
  } else if (IsNetworkAddress(source)) {
    result = graph.Build(source);
    // The system's filters know no such address, or could not reach it.
    if (result.error != PlayError::kNone && result.missing_codec == CodecKind::kNone)
      result.error = PlayError::kNetwork;
  } else if (GetFileAttributesW(source.c_str()) == INVALID_FILE_ATTRIBUTES) {
    result.error = PlayError::kFileMissing;
  } else {
    result = graph.Build(source);
  }
  if (SUCCEEDED(apartment)) CoUninitialize();
  return result;
}

}  // namespace ovix::tembrox
