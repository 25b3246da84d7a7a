// Tags of media files: ID3 version 2 and 1, MPEG frame headers and ASF headers.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/media/asf_reader.h"
#include "common/media/id3_tags.h"

using namespace ovix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const base::ByteSpan bytes(data, size);
  const media::NarrowDecoder narrow = [](std::string_view text) {
    return std::wstring(text.begin(), text.end());
  };
  media::ReadId3v2(bytes, narrow);
  if (size >= media::kId3v1Size) media::ReadId3v1(bytes.last(media::kId3v1Size), narrow);
  media::IsMpegFrameHeader(bytes);
  media::AsfHeaderSize(bytes);
  media::ReadAsfTags(bytes);
  return 0;
}
