#include "platform/tembrox/remuxed_file.h"

#include <windows.h>

#include <vector>

#include "common/base/file.h"
#include "platform/tembrox/transport_remux.h"

namespace ovix::tembrox {
namespace {

// Read in pieces, so that a file of any size needs no more memory than this and what one piece
// makes.
constexpr size_t kReadPiece = 1 << 20;

}  // namespace

std::unique_ptr<RemuxedFile> RemuxedFile::Make(const std::wstring& transport_stream,
                                               const base::StopToken& stop) {
  base::File input = base::File::OpenForReading(
      transport_stream, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  wchar_t path[MAX_PATH + 1] = {};
  if (!input || !GetTempFileNameW(base::TemporaryFolder().c_str(), L"ovx", 0, path)) return nullptr;
  // From here the file exists, and the owner removes it whatever happens.
  std::unique_ptr<RemuxedFile> remuxed(new RemuxedFile(path));
  base::File output = base::File::Create(remuxed->path());
  if (!output) return nullptr;
  TransportRemuxer remuxer;
  std::vector<uint8_t> piece(kReadPiece);
  base::Bytes made;
  for (;;) {
    if (stop.stop_requested()) return nullptr;
    const std::optional<size_t> read = input.ReadSome(piece);
    if (!read) return nullptr;
    made.clear();
    const bool going =
        *read ? remuxer.Feed(base::ByteSpan(piece.data(), *read), made) : remuxer.Finish(made);
    if (!going || !output.Write(made)) return nullptr;
    if (*read == 0) break;
  }
  return remuxed;
}

RemuxedFile::~RemuxedFile() {
  DeleteFileW(path_.c_str());
}

}  // namespace ovix::tembrox
