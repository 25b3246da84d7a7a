#include "platform/sondrel/gzip_file.h"

#include "common/base/compression.h"
#include "common/base/file.h"

namespace ovix::sondrel {

DWORD InflateFile(const std::wstring& source, const std::wstring& target) {
  const std::optional<base::Bytes> compressed = base::LoadFile(source);
  if (!compressed) return GetLastError() ? GetLastError() : ERROR_FILE_TOO_LARGE;
  base::ReplacementFile file(target);
  DWORD write_error = ERROR_SUCCESS;
  const bool whole = base::InflateTo(*compressed, [&](base::ByteSpan piece) {
    if (file.Write(piece)) return true;
    write_error = GetLastError();
    return false;
  });
  if (!whole) return write_error ? write_error : ERROR_INVALID_DATA;
  return file.Commit() ? ERROR_SUCCESS : GetLastError();
}

}  // namespace ovix::sondrel
