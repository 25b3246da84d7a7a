#include "common/base/installer_check.h"

#include "common/base/encoding.h"
#include "common/base/hash.h"
#include "common/base/path.h"
#include "common/base/services.h"
#include "common/base/text.h"

namespace ovix::base {

std::optional<CheckedInstaller> CheckedInstaller::Check(const std::wstring& path,
                                                        std::wstring& reason) {
  const size_t slash = path.find_last_of(L"\\/");
  const std::wstring name = slash == path.npos ? path : path.substr(slash + 1);
  const std::wstring expected = Services().InstallerSha256(name);
  if (expected.empty()) {
    reason = L"no SHA-256 is set for it";
    return std::nullopt;
  }
  File file = File::OpenForReading(path);
  const std::optional<Bytes> digest =
      file ? HashOpenFile(HashAlgorithm::kSha256, file) : std::nullopt;
  if (!digest) {
    reason = L"it cannot be read";
    return std::nullopt;
  }
  if (_wcsicmp(FromUtf8(ToHex(*digest)).c_str(), expected.c_str()) != 0) {
    reason = L"its SHA-256 is not the one set for it";
    return std::nullopt;
  }
  return CheckedInstaller(path, std::move(file));
}

}  // namespace ovix::base
