#include "marlet/core/playlist/folder_scan.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "common/base/handle.h"
#include "common/base/unique_resource.h"

namespace ovix::marlet {
namespace {

using namespace std::chrono_literals;

constexpr std::wstring_view kPattern = L"*.*";
// Files taken at once between two looks at the thread's messages.
constexpr size_t kFilesPerTurn = 256;
// How long a closing owner waits for a walk caught in a slow folder; it then ends by itself.
constexpr auto kStopWait = 1000ms;

struct FolderId {
  DWORD volume = 0;
  uint64_t index = 0;
  auto operator<=>(const FolderId&) const = default;
};

// What the file system knows the folder as, whichever path leads to it.
std::optional<FolderId> IdOf(const std::wstring& folder) {
  const base::UniqueHandle handle = base::AdoptHandle(CreateFileW(
      folder.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  if (!handle || !GetFileInformationByHandle(handle.get(), &info)) return std::nullopt;
  return FolderId{info.dwVolumeSerialNumber,
                  uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow};
}

class Walk {
 public:
  Walk(bool subfolders, const ScanFilter& wanted, const std::function<void(FoundFile)>& found,
       const std::function<bool()>& go_on)
      : subfolders_(subfolders), wanted_(wanted), found_(found), go_on_(go_on) {}

  // False once the walk is to end.
  bool Enter(std::wstring folder) {
    if (folder.empty() || folder.back() != L'\\') folder += L'\\';
    if (folder.size() + kPattern.size() > kLongestScanPath) return true;
    // A folder whose identity can't be read is walked all the same; the path's bound ends a loop.
    if (const std::optional<FolderId> id = IdOf(folder); id && !entered_.insert(*id).second) {
      return true;
    }
    WIN32_FIND_DATAW entry{};
    const HANDLE first = FindFirstFileW((folder + std::wstring(kPattern)).c_str(), &entry);
    if (first == INVALID_HANDLE_VALUE) return true;
    const base::UniqueResource<HANDLE, &FindClose> search(first);
    do {
      if (!go_on_()) return false;
      const std::wstring_view name = entry.cFileName;
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        if (subfolders_ && name != L"." && name != L".." && !Enter(folder + entry.cFileName))
          return false;
        continue;
      }
      if (folder.size() + name.size() <= kLongestScanPath && wanted_(name))
        found_({std::wstring(name), folder + entry.cFileName});
    } while (FindNextFileW(search.get(), &entry));
    return true;
  }

 private:
  bool subfolders_;
  const ScanFilter& wanted_;
  const std::function<void(FoundFile)>& found_;
  const std::function<bool()>& go_on_;
  std::set<FolderId> entered_;
};

}  // namespace

void WalkFolder(const std::wstring& folder, bool subfolders, const ScanFilter& wanted,
                const std::function<void(FoundFile)>& found, const std::function<bool()>& go_on) {
  Walk(subfolders, wanted, found, go_on).Enter(folder);
}

// Shared with the walk's thread, which may outlive its owner by a slow folder.
struct FolderScan::Shared {
  std::mutex mutex;
  std::vector<FoundFile> files;  // found and not yet taken, in order
  bool done = false;
  // Set while files wait or once the walk has ended.
  base::Event ready;
};

FolderScan::FolderScan(std::wstring folder, bool subfolders, ScanFilter wanted)
    : shared_(std::make_shared<Shared>()) {
  const bool started = worker_.Start([shared = shared_, folder = std::move(folder), subfolders,
                                      wanted = std::move(wanted)](const base::StopToken& token) {
    WalkFolder(
        folder, subfolders, wanted,
        [&](FoundFile file) {
          const std::lock_guard lock(shared->mutex);
          shared->files.push_back(std::move(file));
          shared->ready.Set();
        },
        [&] { return !token.stop_requested(); });
    const std::lock_guard lock(shared->mutex);
    shared->done = true;
    shared->ready.Set();
  });
  if (!started) {
    shared_->done = true;
    shared_->ready.Set();
  }
}

FolderScan::~FolderScan() {
  worker_.StopWithin(kStopWait);
}

bool FolderScan::Run(const std::function<void(const FoundFile&)>& add,
                     const std::function<bool()>& go_on) {
  for (;;) {
    std::vector<FoundFile> taken;
    bool done = false;
    {
      const std::lock_guard lock(shared_->mutex);
      const size_t count = std::min(shared_->files.size(), kFilesPerTurn);
      taken.assign(std::make_move_iterator(shared_->files.begin()),
                   std::make_move_iterator(shared_->files.begin() + count));
      shared_->files.erase(shared_->files.begin(), shared_->files.begin() + count);
      done = shared_->done && shared_->files.empty();
      if (!done && shared_->files.empty()) shared_->ready.Reset();
    }
    for (const FoundFile& file : taken) add(file);
    if (done) return true;
    // Messages go first, so that a walk that finds files faster than they are added still leaves
    // the windows answering.
    const HANDLE ready = shared_->ready.get();
    MsgWaitForMultipleObjectsEx(1, &ready, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (!base::DispatchWaitingMessages() || !go_on()) return false;
  }
}

}  // namespace ovix::marlet
