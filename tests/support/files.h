#pragma once

#include <map>
#include <string>
#include <string_view>

#include "common/base/services.h"

// A helper that cannot do its job throws, which fails the test.
namespace ovix::test {

// A new folder, removed with its contents at the end of the scope.
class TemporaryFolder {
 public:
  TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  ~TemporaryFolder();

  // Ends in a backslash.
  const std::wstring& path() const { return path_; }
  std::wstring operator/(std::wstring_view name) const { return path_ + std::wstring(name); }

 private:
  std::wstring path_;
};

// Creates the folders on the way.
void WriteWholeFile(const std::wstring& path, std::string_view content);
std::string ReadWholeFile(const std::wstring& path);

// Writes `path` until its disk refuses even a byte, as on the sandbox's small disk. The last error,
// or 0 when the disk did not fill within 64 MiB.
unsigned long FillDisk(const std::wstring& path);

// The same bytes for the same arguments, and they don't compress.
std::string RandomBytes(size_t size, uint32_t seed = 1);

// Every file below `folder` (ending in a backslash) with its bytes, by its path below the folder.
std::map<std::wstring, std::string> FolderContents(const std::wstring& folder);
// The files that came, went or changed from one set of contents to the other, one a line, in
// UTF-8; empty when none did.
std::string ChangedFiles(const std::map<std::wstring, std::string>& before,
                         const std::map<std::wstring, std::string>& after);

// The program folder as a sandbox with a read-only folder shows it again, where every write fails.
inline constexpr wchar_t kReadOnlyProgramFolder[] = L"C:\\OvixReadOnly\\";

// A binary or media file that the build made for the tests. It is shared: copy it to change it.
std::wstring FixturePath(std::wstring_view name);

// Writes a key of this sandbox's Services.ini.
void SetService(base::Service service, const std::wstring& address);

}  // namespace ovix::test
