#include "platform/tembrox/transport_remux.h"

#include <algorithm>

namespace ovix::tembrox {
namespace {

constexpr size_t kPacketSize = 188;
constexpr uint8_t kSyncByte = 0x47;
constexpr uint16_t kAssociationPid = 0;
constexpr uint8_t kAssociationTable = 0x00;
constexpr uint8_t kProgramMapTable = 0x02;

// A PES packet that grows beyond this without an end is damaged, not a frame.
constexpr size_t kPesLimit = 16 << 20;
// Each PES packet is cut into pieces of at most this much payload, one pack each: the length of a
// program stream's PES packet has 16 bits, and smaller packs let a seek land closer.
constexpr size_t kPiecePayload = 4000;
// Where no PCR is known, a pack's clock runs this far ahead of its first timestamp (90 kHz).
constexpr uint64_t kClockLead = 45'000;
// What the headers announce, in units of 50 bytes a second: 10 Mbit/s.
constexpr uint32_t kMuxRate = 25'000;

constexpr uint8_t kPackStart = 0xba;
constexpr uint8_t kSystemHeaderStart = 0xbb;
constexpr uint8_t kStreamMapStart = 0xbc;
constexpr uint8_t kEndCode = 0xb9;
constexpr uint8_t kPrivateStream1 = 0xbd;

struct CarriedType {
  uint8_t stream_type;
  bool video;
  uint8_t stream_id;
  // Private stream 1's first payload byte; 0 for a stream of its own id.
  uint8_t sub_stream;
};

// The streams that the system's program-stream parser takes: the map names H.264 and AAC, which
// it would otherwise take for MPEG video and MPEG audio; AC-3 goes in private stream 1.
constexpr CarriedType kCarriedTypes[] = {
    {0x01, true, 0xe0, 0},                 // MPEG-1 video
    {0x02, true, 0xe0, 0},                 // MPEG-2 video
    {0x1b, true, 0xe0, 0},                 // H.264
    {0x03, false, 0xc0, 0},                // MPEG-1 audio
    {0x04, false, 0xc0, 0},                // MPEG-2 audio
    {0x0f, false, 0xc0, 0},                // AAC in ADTS
    {0x81, false, kPrivateStream1, 0x80},  // AC-3
};

// The CRC of MPEG's tables: over a whole section, its stored CRC included, it gives 0.
uint32_t TableCrc(base::ByteSpan bytes) {
  uint32_t crc = 0xffffffff;
  for (const uint8_t byte : bytes) {
    crc ^= static_cast<uint32_t>(byte) << 24;
    for (int bit = 0; bit < 8; ++bit) crc = crc & 0x80000000 ? crc << 1 ^ 0x04c11db7 : crc << 1;
  }
  return crc;
}

// A 33-bit timestamp of a PES header, in its five bytes with markers.
std::optional<uint64_t> ReadTimestamp(base::ByteSpan five) {
  if (five.size() < 5) return std::nullopt;
  return (static_cast<uint64_t>(five[0] >> 1 & 0x07) << 30) |
         (static_cast<uint64_t>(five[1]) << 22) | (static_cast<uint64_t>(five[2] >> 1) << 15) |
         (static_cast<uint64_t>(five[3]) << 7) | (five[4] >> 1);
}

void StartCode(uint8_t id, base::ByteWriter& out) {
  out.WriteBigEndian<uint32_t>(0x00000100u | id);
}

void Append(const base::ByteWriter& writer, base::Bytes& out) {
  out.insert(out.end(), writer.bytes().begin(), writer.bytes().end());
}

}  // namespace

bool IsTransportStream(base::ByteSpan head) {
  return head.size() > kPacketSize && head[0] == kSyncByte && head[kPacketSize] == kSyncByte;
}

TransportRemuxer::TransportRemuxer() = default;

bool TransportRemuxer::Feed(base::ByteSpan bytes, base::Bytes& out) {
  if (failed_) return false;
  carry_.insert(carry_.end(), bytes.begin(), bytes.end());
  TakePackets(false, out);
  return !failed_;
}

bool TransportRemuxer::Finish(base::Bytes& out) {
  if (failed_) return false;
  TakePackets(true, out);
  if (failed_) return false;
  for (Stream& stream : streams_) {
    if (!stream.pes.empty()) WritePes(stream, out);
    stream.pes.clear();
  }
  if (!wrote_pes_) {
    failed_ = true;
    return false;
  }
  base::ByteWriter end;
  StartCode(kEndCode, end);
  Append(end, out);
  return true;
}

void TransportRemuxer::TakePackets(bool at_end, base::Bytes& out) {
  size_t at = 0;
  // A packet starts at a sync byte that the next packet's confirms; only the last one of the
  // stream has none to confirm it. So the same bytes make the same packets in pieces of any size.
  while (carry_.size() - at >= (at_end ? 1 : 2) * kPacketSize) {
    if (streams_.empty() && consumed_ + at > kProgramSearchBound) {
      failed_ = true;
      break;
    }
    const bool next_known = carry_.size() - at >= 2 * kPacketSize;
    if (carry_[at] != kSyncByte || (next_known && carry_[at + kPacketSize] != kSyncByte)) {
      ++at;
      continue;
    }
    TakePacket(base::ByteSpan(carry_).subspan(at, kPacketSize), out);
    at += kPacketSize;
  }
  carry_.erase(carry_.begin(), carry_.begin() + static_cast<ptrdiff_t>(at));
  consumed_ += at;
}

void TransportRemuxer::TakePacket(base::ByteSpan packet, base::Bytes& out) {
  base::ByteReader reader(packet);
  reader.Skip(1);
  const uint16_t head = reader.ReadBigEndian<uint16_t>();
  const uint8_t flags = reader.Read<uint8_t>();
  const bool transport_error = head & 0x8000;
  const bool unit_start = head & 0x4000;
  const uint16_t pid = head & 0x1fff;
  const bool scrambled = flags & 0xc0;
  const bool has_adaptation = flags & 0x20;
  const bool has_payload = flags & 0x10;
  if (transport_error) return;
  if (has_adaptation) {
    base::ByteReader adaptation(reader.ReadBytes(reader.Read<uint8_t>()));
    const uint8_t adaptation_flags = adaptation.Read<uint8_t>();
    if (adaptation_flags & 0x10 && pcr_pid_ == pid) {
      // The PCR's 33-bit base counts at 90 kHz, as the pack's clock does.
      const uint64_t high = adaptation.ReadBigEndian<uint32_t>();
      const uint8_t low = adaptation.Read<uint8_t>();
      if (adaptation.ok()) pcr_ = high << 1 | low >> 7;
    }
  }
  if (!reader.ok() || !has_payload || scrambled) return;
  const base::ByteSpan payload = reader.ReadBytes(reader.remaining());
  if (pid == kAssociationPid || pid == program_map_pid_)
    return TakeSection(pid, unit_start, payload);
  for (Stream& stream : streams_) {
    if (stream.pid == pid) return TakePes(stream, unit_start, payload, out);
  }
}

void TransportRemuxer::TakeSection(uint16_t pid, bool unit_start, base::ByteSpan payload) {
  base::ByteReader reader(payload);
  if (unit_start) {
    const uint8_t pointer = reader.Read<uint8_t>();
    reader.Skip(pointer);
    if (!reader.ok()) return;
    section_.clear();
    section_pid_ = pid;
  } else if (section_.empty() || section_pid_ != pid) {
    return;
  }
  const base::ByteSpan rest = reader.ReadBytes(reader.remaining());
  section_.insert(section_.end(), rest.begin(), rest.end());
  if (section_.size() < 3) return;
  const size_t length = 3 + ((section_[1] & 0x0f) << 8 | section_[2]);
  if (section_.size() < length) return;
  const base::ByteSpan section = base::ByteSpan(section_).first(length);
  // A damaged table is no table; the stream repeats it.
  if (length >= 3 + 4 + 5 && TableCrc(section) == 0) {
    if (pid == kAssociationPid && section[0] == kAssociationTable) {
      ReadProgramAssociation(section);
    } else if (pid == program_map_pid_ && section[0] == kProgramMapTable) {
      ReadProgramMap(section);
    }
  }
  section_.clear();
}

void TransportRemuxer::ReadProgramAssociation(base::ByteSpan section) {
  if (program_map_pid_) return;
  base::ByteReader reader(section.first(section.size() - 4));
  reader.Skip(8);
  while (reader.ok() && reader.remaining() >= 4) {
    const uint16_t program = reader.ReadBigEndian<uint16_t>();
    const uint16_t pid = reader.ReadBigEndian<uint16_t>() & 0x1fff;
    // Program 0 names the network table, not a program.
    if (program != 0) {
      program_map_pid_ = pid;
      return;
    }
  }
}

void TransportRemuxer::ReadProgramMap(base::ByteSpan section) {
  if (!streams_.empty()) return;
  base::ByteReader reader(section.first(section.size() - 4));
  reader.Skip(8);
  const uint16_t pcr_pid = reader.ReadBigEndian<uint16_t>() & 0x1fff;
  reader.Skip(reader.ReadBigEndian<uint16_t>() & 0x0fff);
  bool has_video = false;
  bool has_audio = false;
  std::vector<Stream> chosen;
  while (reader.ok() && reader.remaining() >= 5) {
    const uint8_t stream_type = reader.Read<uint8_t>();
    const uint16_t pid = reader.ReadBigEndian<uint16_t>() & 0x1fff;
    reader.Skip(reader.ReadBigEndian<uint16_t>() & 0x0fff);
    if (!reader.ok()) break;
    for (const CarriedType& type : kCarriedTypes) {
      bool& taken = type.video ? has_video : has_audio;
      if (type.stream_type != stream_type || taken) continue;
      taken = true;
      chosen.push_back({.pid = pid,
                        .stream_type = stream_type,
                        .stream_id = type.stream_id,
                        .sub_stream = type.sub_stream});
    }
  }
  if (chosen.empty()) {
    failed_ = true;
    return;
  }
  streams_ = std::move(chosen);
  pcr_pid_ = pcr_pid;
}

void TransportRemuxer::TakePes(Stream& stream, bool unit_start, base::ByteSpan payload,
                               base::Bytes& out) {
  if (unit_start) {
    // A packet of unbounded length ends where the next one starts.
    if (!stream.pes.empty()) WritePes(stream, out);
    stream.pes.assign(payload.begin(), payload.end());
    stream.pcr_at_start = pcr_;
  } else if (stream.pes.empty()) {
    // The middle of a packet whose start was not seen.
    return;
  } else {
    stream.pes.insert(stream.pes.end(), payload.begin(), payload.end());
  }
  if (stream.pes.size() > kPesLimit) {
    stream.pes.clear();
    return;
  }
  if (stream.pes.size() < 6) return;
  const size_t declared = stream.pes[4] << 8 | stream.pes[5];
  if (declared != 0 && stream.pes.size() >= 6 + declared) {
    stream.pes.resize(6 + declared);
    WritePes(stream, out);
    stream.pes.clear();
  }
}

void TransportRemuxer::WritePes(Stream& stream, base::Bytes& out) {
  base::ByteReader reader(stream.pes);
  const uint32_t prefix = reader.ReadBigEndian<uint32_t>();
  reader.Skip(2);
  const uint8_t flags = reader.Read<uint8_t>();
  const uint8_t timestamp_flags = reader.Read<uint8_t>() >> 6;
  const base::ByteSpan header = reader.ReadBytes(reader.Read<uint8_t>());
  // Only MPEG-2 PES headers travel in a transport stream.
  if (!reader.ok() || prefix >> 8 != 1 || (flags & 0xc0) != 0x80) return;
  const base::ByteSpan payload = reader.ReadBytes(reader.remaining());

  // 2: a PTS; 3: a PTS and a DTS.
  const size_t timestamp_bytes = timestamp_flags == 3 ? 10 : timestamp_flags == 2 ? 5 : 0;
  if (header.size() < timestamp_bytes) return;
  const base::ByteSpan timestamps = header.first(timestamp_bytes);
  uint64_t scr = last_scr_;
  if (stream.pcr_at_start) {
    scr = *stream.pcr_at_start;
  } else if (timestamp_bytes) {
    const uint64_t decode_time =
        *ReadTimestamp(timestamp_bytes == 10 ? timestamps.subspan(5) : timestamps);
    scr = decode_time > kClockLead ? decode_time - kClockLead : 0;
  }
  // The clock of packs never runs backwards, or the parser takes the stream for a new one.
  scr = std::max(scr, last_scr_);
  last_scr_ = scr;

  size_t offset = 0;
  do {
    const bool first = offset == 0;
    const base::ByteSpan piece =
        payload.subspan(offset, std::min(kPiecePayload, payload.size() - offset));
    offset += piece.size();
    WritePack(scr, out);
    if (!headers_written_) WriteHeaders(out);
    base::ByteWriter pes;
    StartCode(stream.stream_id, pes);
    const size_t header_length = first ? timestamps.size() : 0;
    const size_t sub_header = stream.sub_stream ? 4 : 0;
    pes.WriteBigEndian<uint16_t>(
        static_cast<uint16_t>(3 + header_length + sub_header + piece.size()));
    // The alignment flag belongs to the first piece, as the timestamps do.
    pes.Write<uint8_t>(static_cast<uint8_t>(0x80 | (first ? flags & 0x04 : 0)));
    pes.Write<uint8_t>(static_cast<uint8_t>(first ? timestamp_flags << 6 : 0));
    pes.Write<uint8_t>(static_cast<uint8_t>(header_length));
    if (first) pes.WriteBytes(timestamps);
    if (stream.sub_stream) {
      // The sub-stream, the number of AC-3 frames that start in the piece, and where the first
      // one starts, counted from 1 after this field.
      uint8_t frames = 0;
      uint16_t first_frame = 0;
      for (size_t i = 0; i + 1 < piece.size(); ++i) {
        if (piece[i] != 0x0b || piece[i + 1] != 0x77) continue;
        if (frames++ == 0) first_frame = static_cast<uint16_t>(i + 1);
      }
      pes.Write<uint8_t>(stream.sub_stream);
      pes.Write<uint8_t>(frames);
      pes.WriteBigEndian<uint16_t>(first_frame);
    }
    pes.WriteBytes(piece);
    Append(pes, out);
  } while (offset < payload.size());
  wrote_pes_ = true;
}

void TransportRemuxer::WritePack(uint64_t scr, base::Bytes& out) const {
  base::ByteWriter pack;
  StartCode(kPackStart, pack);
  // '01', the clock's 33 bits in three runs between markers, an extension of 0 and a marker.
  const uint64_t clock = uint64_t{1} << 46 | (scr >> 30 & 0x07) << 43 | uint64_t{1} << 42 |
                         (scr >> 15 & 0x7fff) << 27 | uint64_t{1} << 26 | (scr & 0x7fff) << 11 |
                         uint64_t{1} << 10 | 1;
  for (int shift = 40; shift >= 0; shift -= 8)
    pack.Write<uint8_t>(static_cast<uint8_t>(clock >> shift));
  const uint32_t rate = kMuxRate << 2 | 0x03;
  for (int shift = 16; shift >= 0; shift -= 8)
    pack.Write<uint8_t>(static_cast<uint8_t>(rate >> shift));
  // Reserved bits, and no stuffing.
  pack.Write<uint8_t>(0xf8);
  Append(pack, out);
}

void TransportRemuxer::WriteHeaders(base::Bytes& out) {
  headers_written_ = true;
  uint8_t video = 0;
  uint8_t audio = 0;
  for (const Stream& stream : streams_) ++(stream.stream_id == 0xe0 ? video : audio);

  base::ByteWriter system;
  StartCode(kSystemHeaderStart, system);
  system.WriteBigEndian<uint16_t>(static_cast<uint16_t>(6 + 3 * streams_.size()));
  const uint32_t rate_bound = 0x800001 | kMuxRate << 1;
  for (int shift = 16; shift >= 0; shift -= 8)
    system.Write<uint8_t>(static_cast<uint8_t>(rate_bound >> shift));
  system.Write<uint8_t>(static_cast<uint8_t>(audio << 2));
  // Audio and video locked to the clock, a marker, and the number of video streams.
  system.Write<uint8_t>(static_cast<uint8_t>(0xe0 | video));
  system.Write<uint8_t>(0x7f);
  for (const Stream& stream : streams_) {
    system.Write<uint8_t>(stream.stream_id);
    // Buffer bounds: 232 KiB for video, 4 KiB for audio.
    system.WriteBigEndian<uint16_t>(stream.stream_id == 0xe0 ? 0xe0e8 : 0xc020);
  }
  Append(system, out);

  base::ByteWriter map;
  StartCode(kStreamMapStart, map);
  map.WriteBigEndian<uint16_t>(static_cast<uint16_t>(10 + 4 * streams_.size()));
  // Current, version 0; reserved bits and a marker; no program descriptors.
  map.Write<uint8_t>(0xe0);
  map.Write<uint8_t>(0xff);
  map.WriteBigEndian<uint16_t>(0);
  map.WriteBigEndian<uint16_t>(static_cast<uint16_t>(4 * streams_.size()));
  for (const Stream& stream : streams_) {
    map.Write<uint8_t>(stream.stream_type);
    map.Write<uint8_t>(stream.stream_id);
    map.WriteBigEndian<uint16_t>(0);
  }
  map.WriteBigEndian<uint32_t>(TableCrc(map.bytes()));
  Append(map, out);
}

std::optional<base::Bytes> RemuxTransportStream(base::ByteSpan transport_stream) {
  TransportRemuxer remuxer;
  base::Bytes out;
  if (!remuxer.Feed(transport_stream, out) || !remuxer.Finish(out)) return std::nullopt;
  return out;
}

}  // namespace ovix::tembrox
