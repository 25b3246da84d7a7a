#pragma once

#include <memory>
#include <string>

#include "common/base/worker.h"

namespace ovix::tembrox {

// A transport stream rewritten as a program stream (`transport_remux.h`) into a file of the
// temporary folder, which the system's parser plays in its place. The file goes with its owner.
class RemuxedFile {
 public:
  // Nothing when the stream holds no program whose streams can be carried, when the file cannot be
  // written, or when a stop is requested meanwhile.
  static std::unique_ptr<RemuxedFile> Make(const std::wstring& transport_stream,
                                           const base::StopToken& stop);

  RemuxedFile(const RemuxedFile&) = delete;
  RemuxedFile& operator=(const RemuxedFile&) = delete;
  ~RemuxedFile();

  const std::wstring& path() const { return path_; }

 private:
  explicit RemuxedFile(std::wstring path) : path_(std::move(path)) {}

  std::wstring path_;
};

}  // namespace ovix::tembrox
