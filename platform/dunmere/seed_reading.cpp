#include "platform/dunmere/seed_reading.h"

#include <windows.h>

#include <algorithm>

#include "common/base/file.h"
#include "common/base/hash.h"
#include "common/base/path.h"
#include "common/base/text.h"

namespace ovix::dunmere {

// The seed's texts are UTF-8 when they read as such, else the ANSI code page's.
std::string AnsiOf(std::string_view text) {
  const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                       static_cast<int>(text.size()), nullptr, 0);
  return size > 0 || text.empty() ? base::ToNarrow(base::FromUtf8(text)) : std::string(text);
}

namespace {

std::wstring WideFromSeed(std::string_view text) {
  return base::ToWide(AnsiOf(text));
}

}  // namespace

std::optional<SeedDescription> ReadSeedFile(const std::wstring& path) {
  base::File file = base::File::OpenForReading(path);
  const auto size = file ? file.Size() : std::nullopt;
  if (!size || *size > kLongestSeedFile) return std::nullopt;
  base::Bytes bytes(static_cast<size_t>(*size));
  if (!file.ReadAt(0, bytes)) return std::nullopt;
  auto seed = ParseSeed(bytes);
  if (!seed) return std::nullopt;
  // Every file must land below the folder that the task saves into, and keep its own name.
  for (const SeedFileEntry& entry : seed->description.files)
    if (!base::IsPathBelowFolder(WideFromSeed(entry.path))) return std::nullopt;
  const base::Bytes digest = base::Hash(base::HashAlgorithm::kSha1, seed->info);
  std::ranges::copy(digest, seed->description.info_hash.begin());
  return std::move(seed->description);
}

std::optional<Ed2kFileLink> ReadEd2kLink(std::string_view link) {
  auto file = ParseEd2kFileLink(link);
  if (!file) return std::nullopt;
  // A name that would leave the folder is not a file of this link.
  const std::wstring name = WideFromSeed(file->name);
  if (!base::IsBareFileName(name)) return std::nullopt;
  file->name = base::ToNarrow(name);
  return file;
}

}  // namespace ovix::dunmere
