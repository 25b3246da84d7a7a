#pragma once

#include <optional>
#include <string>

#include "common/base/bytes.h"
#include "common/base/handle.h"

namespace ovix::base {

// An open file. After a failure `GetLastError` holds the reason.
class File {
 public:
  File() = default;

  static File Open(const std::wstring& path, DWORD access, DWORD share, DWORD disposition);
  static File OpenForReading(const std::wstring& path, DWORD share = FILE_SHARE_READ);
  // Replaces any file of that name at once; a user's data goes through `ReplacementFile`.
  static File Create(const std::wstring& path);

  explicit operator bool() const { return static_cast<bool>(handle_); }
  HANDLE handle() const { return handle_.get(); }
  void Close() { handle_.reset(); }

  std::optional<uint64_t> Size() const;
  [[nodiscard]] bool Seek(uint64_t offset);
  [[nodiscard]] bool Resize(uint64_t size);
  [[nodiscard]] bool Flush();

  // The number of bytes read, which is 0 at the end of the file.
  std::optional<size_t> ReadSome(std::span<uint8_t> buffer);

  // A short read or write is a failure.
  [[nodiscard]] bool ReadAt(uint64_t offset, std::span<uint8_t> buffer);
  [[nodiscard]] bool Write(ByteSpan bytes);

 private:
  UniqueHandle handle_;
};

// A file that takes the place of `path` only once it is whole and on the disk. Until `Commit`
// succeeds the old file is untouched, and an uncommitted replacement leaves nothing behind.
class ReplacementFile {
 public:
  explicit ReplacementFile(std::wstring path);
  ~ReplacementFile();

  // A failed write also fails `Commit`.
  bool Write(ByteSpan bytes);
  [[nodiscard]] bool Commit();

 private:
  std::wstring path_;
  std::wstring sibling_path_;
  File sibling_;
  bool ok_;
};

// Moves `from` over `to`, on the disk when this returns true. A reader that has `to` open for a
// moment makes the move wait for it, up to about two seconds.
[[nodiscard]] bool MoveIntoPlace(const std::wstring& from, const std::wstring& to);

// Deletes the siblings "<path>.<thread id in hex><end>" that saves of `path` cut short by the end
// of their process left behind. A sibling that another save holds open is kept, and so is one
// written less than `quiet_seconds` ago, for saves that close their sibling between writes.
void RemoveLeftSiblings(const std::wstring& path, unsigned quiet_seconds = 0,
                        std::wstring_view end = L".new");

// Saves through a `ReplacementFile`: on failure the old file is whole.
[[nodiscard]] bool SaveFile(const std::wstring& path, ByteSpan bytes);

inline constexpr size_t kDefaultLoadLimit = 256 << 20;

// The whole file, unless it is larger than `limit`.
std::optional<Bytes> LoadFile(const std::wstring& path, size_t limit = kDefaultLoadLimit);

bool FileExists(const std::wstring& path);
bool FolderExists(const std::wstring& path);
std::optional<uint64_t> FileSize(const std::wstring& path);

// Creates every missing level. True when the folder exists afterwards.
bool CreateFolders(const std::wstring& folder);

struct FolderEntry {
  std::wstring name;
  bool is_folder = false;
  uint64_t size = 0;
  FILETIME last_write{};
};

// The entries that match a wildcard pattern, without "." and "..".
std::vector<FolderEntry> ListFolder(const std::wstring& folder, std::wstring_view pattern = L"*");

// Ends in a backslash.
std::wstring TemporaryFolder();

}  // namespace ovix::base
