#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/base/worker.h"

namespace ovix::marlet {

// The longest path that the file functions take without the long-path prefix.
inline constexpr size_t kLongestScanPath = MAX_PATH - 1;

struct FoundFile {
  std::wstring name;
  std::wstring path;
};

// Which files a scan takes, by name. Called on the scan's thread.
using ScanFilter = std::function<bool(std::wstring_view file_name)>;

// Walks `folder` on the caller's thread: its entries in the order the file system gives them, each
// sub-folder (with `subfolders`) walked in its place. A folder that the walk has entered already,
// known by its volume and file index however many links, junctions or mount points lead to it,
// is not entered again, nor one whose entries would need a longer path than the system takes; a
// file whose path is too long is passed over. `found` gets each file that `wanted` takes; the
// walk ends early once `go_on`, asked before each entry, answers false.
void WalkFolder(
    const std::wstring& folder, bool subfolders, const ScanFilter& wanted,
    const std::function<void(FoundFile)>& found,
    const std::function<bool()>& go_on = [] { return true; });

// A walk on a thread of its own, whose files the owner's thread takes in order while it goes on
// answering its windows.
class FolderScan {
 public:
  FolderScan(std::wstring folder, bool subfolders, ScanFilter wanted);
  FolderScan(const FolderScan&) = delete;
  FolderScan& operator=(const FolderScan&) = delete;
  ~FolderScan();

  // Hands every file to `add` on this thread, dispatching this thread's messages meanwhile. True
  // when the walk ended; false when `go_on` answered false after a dispatch, or the thread's
  // loop was told to quit, whose quit message is posted again for that loop.
  bool Run(const std::function<void(const FoundFile&)>& add, const std::function<bool()>& go_on);

 private:
  struct Shared;

  std::shared_ptr<Shared> shared_;
  base::Worker worker_;
};

}  // namespace ovix::marlet
