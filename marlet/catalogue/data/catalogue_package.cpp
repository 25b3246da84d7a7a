#include "marlet/catalogue/data/catalogue_package.h"

#include <algorithm>

#include "common/base/compression.h"
#include "common/base/file.h"
#include "common/base/format.h"
#include "common/base/hash.h"
#include "common/base/path.h"
#include "common/base/text.h"

namespace ovix::marlet {
namespace {

constexpr size_t kLongestDestination = 259;
constexpr base::HashAlgorithm kReadBackHash = base::HashAlgorithm::kSha1;
constexpr wchar_t kStagedEnd[] = L".new";
// A second name of an old file while the new one takes its place, to put it back with.
constexpr wchar_t kKeptEnd[] = L".old";

std::wstring WithBackslash(std::wstring folder) {
  if (folder.empty() || folder.back() != L'\\') folder += L'\\';
  return folder;
}

bool SameName(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// The entries to write, one for each file: a later entry of a name replaces the earlier.
std::vector<CataloguePackageEntry> LastOfEachName(std::vector<CataloguePackageEntry> entries) {
  std::vector<CataloguePackageEntry> files;
  for (CataloguePackageEntry& entry : entries) {
    const auto same = std::find_if(files.begin(), files.end(), [&](const auto& file) {
      return SameName(file.name, entry.name);
    });
    if (same != files.end()) files.erase(same);
    files.push_back(std::move(entry));
  }
  return files;
}

// One unpack: the entries staged beside their files, then moved into place together. Until
// `Commit` succeeds, the destructor takes away all it made.
class PackageInstall {
 public:
  explicit PackageInstall(std::wstring root) : root_(std::move(root)) {}
  PackageInstall(const PackageInstall&) = delete;
  PackageInstall& operator=(const PackageInstall&) = delete;
  ~PackageInstall() {
    if (!committed_) Undo();
  }

  // Writes the entry's content beside its destination, flushed and read back.
  bool Stage(const CataloguePackageEntry& entry) {
    Staged& file = files_.emplace_back();
    file.destination = root_ + entry.name;
    file.staged = SideName(file.destination, kStagedEnd);
    file.kept = SideName(file.destination, kKeptEnd);
    // What an unpack cut short by the end of its process left.
    base::RemoveLeftSiblings(file.destination, 0, kStagedEnd);
    base::RemoveLeftSiblings(file.destination, 0, kKeptEnd);
    if (!CreateFoldersFor(file.destination)) return false;
    base::File output = base::File::Create(file.staged);
    if (!output) return false;
    base::Hasher written(kReadBackHash);
    // Data without a gzip mark is stored as it stands, as the gzip reader passes it through.
    const bool whole = base::GunzipTo(entry.data, [&](base::ByteSpan block) {
      written.Update(block);
      return output.Write(block);
    });
    if (!whole || !output.Flush()) return false;
    output.Close();
    base::File back = base::File::OpenForReading(file.staged, FILE_SHARE_READ);
    return back && base::HashOpenFile(kReadBackHash, back) == written.Finish();
  }

  // Puts every staged file in its place; on a failure, every old file back in its place.
  bool Commit() {
    for (Staged& file : files_) {
      file.had_old = base::FileExists(file.destination);
      if (file.had_old && !KeepOld(file)) return false;
      if (!base::MoveIntoPlace(file.staged, file.destination)) return false;
      file.moved = true;
    }
    committed_ = true;
    for (const Staged& file : files_) DeleteFileW(file.kept.c_str());
    return true;
  }

 private:
  struct Staged {
    std::wstring destination;
    std::wstring staged;
    std::wstring kept;
    bool had_old = false;
    bool moved = false;
  };

  static std::wstring SideName(const std::wstring& path, const wchar_t* end) {
    return base::Format(L"%s.%lx%s", path, GetCurrentThreadId(), end);
  }

  // A second name for the old file, so that its name always holds the old file or the new one.
  static bool KeepOld(const Staged& file) {
    DeleteFileW(file.kept.c_str());
    return CreateHardLinkW(file.kept.c_str(), file.destination.c_str(), nullptr) ||
           CopyFileW(file.destination.c_str(), file.kept.c_str(), FALSE);
  }

  bool CreateFoldersFor(const std::wstring& path) {
    if (!base::CreateFolders(root_)) return false;
    for (size_t end = path.find(L'\\', root_.size()); end != std::wstring::npos;
         end = path.find(L'\\', end + 1)) {
      const std::wstring folder = path.substr(0, end);
      if (base::FolderExists(folder)) continue;
      if (!CreateDirectoryW(folder.c_str(), nullptr)) return false;
      made_folders_.push_back(folder);
    }
    return true;
  }

  void Undo() {
    for (auto file = files_.rbegin(); file != files_.rend(); ++file) {
      // An old file that can't go back stays under its second name.
      const bool restored =
          !file->moved || !file->had_old || base::MoveIntoPlace(file->kept, file->destination);
      if (file->moved && !file->had_old) DeleteFileW(file->destination.c_str());
      DeleteFileW(file->staged.c_str());
      if (restored) DeleteFileW(file->kept.c_str());
    }
    for (auto folder = made_folders_.rbegin(); folder != made_folders_.rend(); ++folder)
      RemoveDirectoryW(folder->c_str());
  }

  std::wstring root_;
  std::vector<Staged> files_;
  std::vector<std::wstring> made_folders_;
  bool committed_ = false;
};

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
  auto entries = ReadCataloguePackage(*package, folder, code_page);
  if (!entries) return false;
  PackageInstall install(WithBackslash(folder));
  for (const CataloguePackageEntry& entry : LastOfEachName(std::move(*entries))) {
    if (!install.Stage(entry)) return false;
  }
  return install.Commit();
}

}  // namespace ovix::marlet
