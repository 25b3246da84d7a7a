/*
 * Gives tests scratch folders, whole-file reads and writes, repeatable bytes and a way to fill a
 * disk. Most failures end in Fail, which throws with the last Windows error. To see what an
 * operation did to a folder, take FolderContents before and after it and pass both maps to
 * ChangedFiles.
 */
#include "tests/support/files.h"

#include <atomic>
#include <filesystem>
#include <random>
#include <stdexcept>

#include "common/base/file.h"
#include "common/base/format.h"
#include "common/base/path.h"
#include "common/base/text.h"

namespace ovix::test {
namespace {

[[noreturn]] void Fail(const char* action, const std::wstring& path) {
  // Read before anything else, since the text conversion and formatting below may call functions
  // that replace the last error. Callers must likewise come here straight from the call that
  // failed.
  const DWORD error = GetLastError();
  throw std::runtime_error(base::Format("cannot %s %s (%lu)", action, base::ToUtf8(path), error));
}

}  // namespace

TemporaryFolder::TemporaryFolder() {
  static std::atomic<int> count;
  // The process id keeps test programs that run at once apart, and the counter keeps apart the
  // folders of one process, also across threads.
  path_ = base::Format(L"%stest-%lu-%d\\", base::TemporaryFolder(), GetCurrentProcessId(), ++count);
  if (!base::CreateFolders(path_)) Fail("create", path_);
}

TemporaryFolder::~TemporaryFolder() {
  // The overload with an error code does not throw, as an exception leaving a destructor would end
  // the program. A file that is still open may be left behind.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void WriteWholeFile(const std::wstring& path, std::string_view content) {
  base::CreateFolders(std::wstring(base::FolderOf(path)));
  if (!base::File::Create(path).Write(base::AsBytes(content))) Fail("write", path);
}

std::string ReadWholeFile(const std::wstring& path) {
  const std::optional<base::Bytes> bytes = base::LoadFile(path);
  if (!bytes) Fail("read", path);
  return std::string(base::AsText(*bytes));
}

std::map<std::wstring, std::string> FolderContents(const std::wstring& folder) {
  std::map<std::wstring, std::string> contents;
  for (const base::FolderEntry& entry : base::ListFolder(folder)) {
    if (entry.is_folder) {
      // Names grow on the way back up: "c.txt" in "b" in "a" comes out as "b\c.txt", then
      // "a\b\c.txt". An empty folder leaves no entry.
      for (auto& [name, bytes] : FolderContents(folder + entry.name + L"\\"))
        contents.emplace(entry.name + L"\\" + name, std::move(bytes));
    } else {
      contents.emplace(entry.name, ReadWholeFile(folder + entry.name));
    }
  }
  return contents;
}

std::string ChangedFiles(const std::map<std::wstring, std::string>& before,
                         const std::map<std::wstring, std::string>& after) {
  std::string changes;
  // Both maps are sorted, so new and changed files come first in name order, then the gone ones.
  for (const auto& [name, bytes] : after) {
    const auto old = before.find(name);
    if (old == before.end()) {
      changes += "new " + base::ToUtf8(name) + "\n";
    } else if (old->second != bytes) {
      changes += "changed " + base::ToUtf8(name) + "\n";
    }
  }
  for (const auto& entry : before) {
    if (!after.contains(entry.first)) changes += "gone " + base::ToUtf8(entry.first) + "\n";
  }
  return changes;
}

std::string RandomBytes(size_t size, uint32_t seed) {
  // The generator turns a seed of 0 into 1, so these two seeds give the same bytes.
  std::minstd_rand random(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random() >> 8);
  return bytes;
}

std::wstring FixturePath(std::wstring_view name) {
  return base::JoinPath(L"C:\\Fixtures", name);
}

unsigned long FillDisk(const std::wstring& path) {
  base::File file = base::File::Create(path);
  if (!file) Fail("create", path);
  const std::string block(64 * 1024, 'x');
  constexpr size_t kLimit = 64 << 20;
  size_t written = 0;
  DWORD error = 0;
  // Each size is written until it is refused, then halved from 65536 down to 1, so smaller blocks
  // use up what a larger one could not.
  for (size_t size = block.size(); size > 0 && written < kLimit; size /= 2) {
    const auto bytes = base::AsBytes(std::string_view(block).substr(0, size));
    while (written < kLimit && file.Write(bytes)) written += size;
    // Each size replaces the error of the one before, so a full disk reports the error of the
    // one-byte write.
    error = GetLastError();
  }
  return written < kLimit ? error : 0;
}

void SetService(base::Service service, const std::wstring& address) {
  const base::Services services;
  if (!services.file().SetString(L"Services", base::KeyOf(service), address)) {
    Fail("write", services.file().path());
  }
}

}  // namespace ovix::test
