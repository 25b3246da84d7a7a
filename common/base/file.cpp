#include "common/base/file.h"

#include <cstdint>

#include "common/base/format.h"
#include "common/base/path.h"

namespace ovix::base {
namespace {

uint64_t Join64(DWORD high, DWORD low) {
  return uint64_t{high} << 32 | low;
}

}  // namespace

File File::Open(const std::wstring& path, DWORD access, DWORD share, DWORD disposition) {
  File file;
  file.handle_ = AdoptHandle(CreateFileW(path.c_str(), access, share, nullptr, disposition,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
  return file;
}

File File::OpenForReading(const std::wstring& path, DWORD share) {
  return Open(path, GENERIC_READ, share, OPEN_EXISTING);
}

File File::Create(const std::wstring& path) {
  return Open(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS);
}

std::optional<uint64_t> File::Size() const {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(handle(), &size)) return std::nullopt;
  return size.QuadPart;
}

bool File::Seek(uint64_t offset) {
  return SetFilePointerEx(handle(), {.QuadPart = static_cast<LONGLONG>(offset)}, nullptr,
                          FILE_BEGIN);
}

bool File::Resize(uint64_t size) {
  return Seek(size) && SetEndOfFile(handle());
}

bool File::Flush() {
  return FlushFileBuffers(handle());
}

std::optional<size_t> File::ReadSome(std::span<uint8_t> buffer) {
  DWORD count = 0;
  if (!ReadFile(handle(), buffer.data(), static_cast<DWORD>(buffer.size()), &count, nullptr)) {
    return std::nullopt;
  }
  return count;
}

bool File::ReadAt(uint64_t offset, std::span<uint8_t> buffer) {
  return Seek(offset) && (buffer.empty() || ReadSome(buffer) == buffer.size());
}

bool File::Write(ByteSpan bytes) {
  DWORD count = 0;
  return bytes.empty() ||
         (WriteFile(handle(), bytes.data(), static_cast<DWORD>(bytes.size()), &count, nullptr) &&
          count == bytes.size());
}

// The thread id keeps two writers of one file, in any process, off each other's sibling.
namespace {

// Whether `name` is a sibling that a replacement of `file_name` writes: "<file_name>.<hex><end>".
bool IsSiblingName(std::wstring_view name, std::wstring_view file_name, std::wstring_view end) {
  // File names compare without regard to case, as the file system compares them.
  if (name.size() <= file_name.size() + 1 + end.size() ||
      CompareStringOrdinal(name.data(), static_cast<int>(file_name.size()), file_name.data(),
                           static_cast<int>(file_name.size()), TRUE) != CSTR_EQUAL ||
      name[file_name.size()] != L'.' || !name.ends_with(end)) {
    return false;
  }
  const std::wstring_view id =
      name.substr(file_name.size() + 1, name.size() - file_name.size() - 1 - end.size());
  return id.size() <= 8 && id.find_first_not_of(L"0123456789abcdef") == id.npos;
}

}  // namespace

// A sibling that another save still writes is open without sharing its deletion, so it stays.
void RemoveLeftSiblings(const std::wstring& path, unsigned quiet_seconds, std::wstring_view end) {
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((path + L".*" + std::wstring(end)).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  FILETIME now_time{};
  GetSystemTimeAsFileTime(&now_time);
  const auto ticks = [](const FILETIME& time) {
    return (uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
  };
  // File times count in 100 ns.
  const uint64_t quiet = uint64_t{quiet_seconds} * 10'000'000;
  const std::wstring folder(FolderOf(path));
  const std::wstring_view file_name = FileNameOf(path);
  do {
    const uint64_t written = ticks(found.ftLastWriteTime);
    const bool recent = written + quiet > ticks(now_time);
    if (IsSiblingName(found.cFileName, file_name, end) && (quiet_seconds == 0 || !recent))
      DeleteFileW((folder + found.cFileName).c_str());
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

bool MoveIntoPlace(const std::wstring& from, const std::wstring& to) {
  constexpr int kTries = 40;
  for (int attempt = 1;; ++attempt) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return true;
    const DWORD error = GetLastError();
    if ((error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) || attempt == kTries)
      return false;
    Sleep(50);
  }
}

ReplacementFile::ReplacementFile(std::wstring path)
    : path_(std::move(path)),
      sibling_path_(Format(L"%s.%lx.new", path_, GetCurrentThreadId())),
      sibling_(File::Create(sibling_path_)),
      ok_(static_cast<bool>(sibling_)) {}

ReplacementFile::~ReplacementFile() {
  const DWORD error = GetLastError();
  sibling_.Close();
  if (!sibling_path_.empty()) DeleteFileW(sibling_path_.c_str());
  SetLastError(error);
}

bool ReplacementFile::Write(ByteSpan bytes) {
  ok_ = ok_ && sibling_.Write(bytes);
  return ok_;
}

bool ReplacementFile::Commit() {
  if (!std::exchange(ok_, false) || !sibling_.Flush()) return false;
  sibling_.Close();
  // Windows refuses to replace a read-only file, and Wine must be told to.
  const DWORD attributes = GetFileAttributesW(path_.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  if (!MoveIntoPlace(sibling_path_, path_)) return false;
  sibling_path_.clear();
  RemoveLeftSiblings(path_);
  return true;
}

bool SaveFile(const std::wstring& path, ByteSpan bytes) {
  ReplacementFile file(path);
  return file.Write(bytes) && file.Commit();
}

std::optional<Bytes> LoadFile(const std::wstring& path, size_t limit) {
  File file = File::OpenForReading(path, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  if (!file) return std::nullopt;
  const std::optional<uint64_t> size = file.Size();
  if (!size) return std::nullopt;
  if (*size > limit) {
    SetLastError(ERROR_FILE_TOO_LARGE);
    return std::nullopt;
  }
  Bytes bytes(static_cast<size_t>(*size));
  if (!file.ReadAt(0, bytes)) return std::nullopt;
  return bytes;
}

bool FileExists(const std::wstring& path) {
  return FileSize(path).has_value();
}

bool FolderExists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<uint64_t> FileSize(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return std::nullopt;
  }
  return Join64(data.nFileSizeHigh, data.nFileSizeLow);
}

bool CreateFolders(const std::wstring& folder) {
  if (FolderExists(folder)) return true;
  for (size_t end = 0; end != folder.npos;) {
    end = folder.find_first_of(L"\\/", end + 1);
    CreateDirectoryW(folder.substr(0, end).c_str(), nullptr);
  }
  return FolderExists(folder);
}

std::vector<FolderEntry> ListFolder(const std::wstring& folder, std::wstring_view pattern) {
  std::vector<FolderEntry> entries;
  WIN32_FIND_DATAW data;
  const HANDLE first = FindFirstFileW(JoinPath(folder, pattern).c_str(), &data);
  if (first == INVALID_HANDLE_VALUE) return entries;
  const UniqueResource<HANDLE, &FindClose> search(first);
  do {
    const std::wstring_view name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    entries.push_back({.name = std::wstring(name),
                       .is_folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                       .size = Join64(data.nFileSizeHigh, data.nFileSizeLow),
                       .last_write = data.ftLastWriteTime});
  } while (FindNextFileW(search.get(), &data));
  return entries;
}

std::wstring TemporaryFolder() {
  wchar_t folder[MAX_PATH + 1] = {};
  GetTempPathW(std::size(folder), folder);
  return JoinPath(folder, L"");
}

}  // namespace ovix::base
