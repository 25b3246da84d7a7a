// Frames from a peer of the transfer plug-in, cut as a connection cuts them: the header first, then
// as many body bytes as it names. Every failure to decode must be a `dc_exception`, which is what
// the connection guards catch; a frame that decodes must encode to a frame that decodes to the
// same command.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "plugins/skiffen/p2p_cmd.h"

using namespace ovix::skiffen;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  if (size < kFrameHeaderLength) return 0;
  std::unique_ptr<p2p_cmd> command;
  try {
    const frame_header header = decode_frame_header(bytes.first(kFrameHeaderLength));
    if (!body_length_acceptable(header.body_length) ||
        size - kFrameHeaderLength < header.body_length) {
      return 0;
    }
    command = decode_frame(bytes.first(kFrameHeaderLength + header.body_length));
  } catch (const dc_exception&) {
    return 0;
  }
  std::vector<uint8_t> frame(command->frame_length());
  const size_t length = command->encode(frame);
  const std::unique_ptr<p2p_cmd> again = decode_frame(std::span(frame).first(length));
  if (again->type_id() != command->type_id() ||
      again->describe_fields() != command->describe_fields()) {
    std::abort();
  }
  return 0;
}
