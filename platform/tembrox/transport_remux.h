#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/base/bytes.h"

// Rewrites an MPEG transport stream as an MPEG program stream of the same PES packets, since the
// system's parser reads program streams but finds no program in a transport stream. No Windows
// header is included, so that this also compiles natively.
namespace ovix::tembrox {

// Whether the first bytes are those of a transport stream: a sync byte at the start of each of its
// first two packets.
bool IsTransportStream(base::ByteSpan head);

// The transport stream comes in pieces of any size; the program stream leaves in the pieces that
// `Feed` and `Finish` append. Only the first program's first video and first audio stream are
// carried, as far as their types are known.
class TransportRemuxer {
 public:
  // How far into the stream its program table must have been found.
  static constexpr uint64_t kProgramSearchBound = 8 << 20;

  TransportRemuxer();

  // False once the stream is known not to be usable: nothing more will be made of it.
  bool Feed(base::ByteSpan bytes, base::Bytes& out);
  // The end of the stream. False when it held no program whose streams could be carried.
  bool Finish(base::Bytes& out);

  bool failed() const { return failed_; }

 private:
  struct Stream {
    uint16_t pid = 0;
    uint8_t stream_type = 0;
    // The program stream's id of it, and for private stream 1 the sub-stream.
    uint8_t stream_id = 0;
    uint8_t sub_stream = 0;
    base::Bytes pes;
    // The clock when the PES packet being gathered began; unset before any PCR.
    std::optional<uint64_t> pcr_at_start;
  };

  void TakePackets(bool at_end, base::Bytes& out);
  void TakePacket(base::ByteSpan packet, base::Bytes& out);
  void TakeSection(uint16_t pid, bool unit_start, base::ByteSpan payload);
  void ReadProgramAssociation(base::ByteSpan section);
  void ReadProgramMap(base::ByteSpan section);
  void TakePes(Stream& stream, bool unit_start, base::ByteSpan payload, base::Bytes& out);
  void WritePes(Stream& stream, base::Bytes& out);
  void WriteHeaders(base::Bytes& out);
  void WritePack(uint64_t scr, base::Bytes& out) const;

  base::Bytes carry_;
  uint64_t consumed_ = 0;
  bool failed_ = false;
  // Sections of the program tables, gathered across packets.
  base::Bytes section_;
  uint16_t section_pid_ = 0;
  std::optional<uint16_t> program_map_pid_;
  std::optional<uint16_t> pcr_pid_;
  std::optional<uint64_t> pcr_;
  std::vector<Stream> streams_;
  bool headers_written_ = false;
  bool wrote_pes_ = false;
  uint64_t last_scr_ = 0;
};

// The whole stream at once; nothing when it held no program whose streams could be carried.
std::optional<base::Bytes> RemuxTransportStream(base::ByteSpan transport_stream);

}  // namespace ovix::tembrox
