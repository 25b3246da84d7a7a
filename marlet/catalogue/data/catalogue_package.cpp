#include "marlet/catalogue/data/catalogue_package.h"

#include "common/base/compression.h"
#include "common/base/file.h"
#include "common/base/path.h"
#include "common/base/text.h"

namespace ovix::marlet {
namespace {

constexpr size_t kLongestDestination = 259;
constexpr uint8_t kGzipMagic[] = {0x1F, 0x8B};

std::wstring WithBackslash(std::wstring folder) {
  if (folder.empty() || folder.back() != L'\\') folder += L'\\';
  return folder;
}

bool IsGzip(base::ByteSpan data) {
  return data.size() >= 2 && data[0] == kGzipMagic[0] && data[1] == kGzipMagic[1];
}

bool CreateFoldersForFile(const std::wstring& path) {
  const size_t end = path.find_last_of(L'\\');
  return end == std::wstring::npos || base::CreateFolders(path.substr(0, end + 1));
}

bool WriteEntry(const std::wstring& destination, base::ByteSpan data) {
  if (!CreateFoldersForFile(destination)) return false;
  base::ReplacementFile file(destination);
  // Data without a gzip header is stored as it stands, as the gzip reader passes it through.
  if (!IsGzip(data)) {
    return file.Write(data) && file.Commit();
  }
  return base::InflateTo(data, [&file](base::ByteSpan block) { return file.Write(block); }) &&
         file.Commit();
}

}  // namespace

std::optional<std::vector<CataloguePackageEntry>> ReadCataloguePackage(base::ByteSpan package,
                                                                       const std::wstring& folder,
                                                                       UINT code_page) {
  const auto records = ReadPackageRecords(package);
  if (!records) return std::nullopt;
  const std::wstring root = WithBackslash(folder);
  std::vector<CataloguePackageEntry> entries;
  for (const PackageRecord& record : *records) {
    const std::wstring name = base::ToWide(record.name, code_page);
    if (!base::IsPathBelowFolder(name) || root.size() + name.size() > kLongestDestination) {
      return std::nullopt;
    }
    entries.push_back({name, record.data});
  }
  return entries;
}

bool UnpackCataloguePackage(const std::wstring& package_path, const std::wstring& folder,
                            UINT code_page) {
  const std::optional<base::Bytes> package = base::LoadFile(package_path);
  if (!package) return false;
  const auto entries = ReadCataloguePackage(*package, folder, code_page);
  if (!entries) return false;
  const std::wstring root = WithBackslash(folder);
  bool all_written = true;
  for (const CataloguePackageEntry& entry : *entries) {
    all_written = WriteEntry(root + entry.name, entry.data) && all_written;
  }
  return all_written;
}

}  // namespace ovix::marlet
