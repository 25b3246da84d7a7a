#include "platform/tembrox/media_source.h"

#include <windows.h>

#include <array>
#include <memory>
#include <vector>

#include "common/base/handle.h"
#include "common/base/path.h"
#include "common/base/strings.h"
#include "platform/tembrox/remuxed_file.h"
#include "platform/tembrox/transport_remux.h"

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

namespace {

// The first bytes of a local file; none for an address or a file that cannot be read.
std::vector<uint8_t> HeadOf(const std::wstring& source) {
  std::vector<uint8_t> head(kSniffLength);
  DWORD read = 0;
  if (!IsNetworkAddress(source)) {
    const base::UniqueHandle file = base::AdoptHandle(CreateFileW(
        source.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file ||
        !ReadFile(file.get(), head.data(), static_cast<DWORD>(head.size()), &read, nullptr))
      read = 0;
  }
  head.resize(read);
  return head;
}

}  // namespace

MediaFamily FamilyOf(const std::wstring& source) {
  if (!IsNetworkAddress(source)) return SniffFamily(HeadOf(source), L"");
  // An address's extension ends where its query begins.
  const std::wstring_view path = std::wstring_view(source).substr(0, source.find_first_of(L"?#"));
  return SniffFamily({}, base::ExtensionOf(path));
}

BuildResult BuildSource(MediaGraph& graph, const std::wstring& source,
                        const base::StopToken& stop) {
  const HRESULT apartment = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  BuildResult result;
  const std::wstring scheme = base::ToLowerAscii(std::wstring_view(source).substr(0, 8));
  if (!SystemPlays(FamilyOf(source))) {
    result.error = PlayError::kMissingCodec;
  } else if (scheme.starts_with(L"http://") || scheme.starts_with(L"https://")) {
    result = graph.BuildFromHttp(source);
  } else if (IsNetworkAddress(source)) {
    result = graph.Build(source);
    // The system's filters know no such address, or could not reach it.
    if (result.error != PlayError::kNone && result.missing_codec == CodecKind::kNone)
      result.error = PlayError::kNetwork;
  } else if (WIN32_FILE_ATTRIBUTE_DATA file;
             !GetFileAttributesExW(source.c_str(), GetFileExInfoStandard, &file)) {
    result.error = PlayError::kFileMissing;
  } else if (file.nFileSizeHigh == 0 && file.nFileSizeLow == 0) {
    // The system's parsers wait on an empty file for good.
    result.error = PlayError::kInvalidFormat;
  } else if (IsTransportStream(HeadOf(source))) {
    // The system's parser finds no program in a transport stream, but plays the same streams in
    // a program stream.
    std::unique_ptr<RemuxedFile> remuxed = RemuxedFile::Make(source, stop);
    if (remuxed) {
      const std::wstring path = remuxed->path();
      graph.Hold(std::move(remuxed));
      result = graph.Build(path);
    } else {
      result.error = PlayError::kInvalidFormat;
    }
  } else {
    result = graph.Build(source);
  }
  if (SUCCEEDED(apartment)) CoUninitialize();
  return result;
}

}  // namespace ovix::tembrox
