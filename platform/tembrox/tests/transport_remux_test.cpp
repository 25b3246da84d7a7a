/*
 * Runs a fixture transport stream through the remuxer, takes the result apart with a small
 * program-stream reader, and compares each stream's bytes with reference copies.
 * `ReadProgramStream` walks the output from start code to start code and gathers the payloads, the
 * stream map and counts of timestamped packets into a `ProgramStream`, which the tests then
 * examine. The remaining cases cut, filter or damage the input, to show which losses still leave a
 * usable prefix and which make the remux return nothing.
 */
#include "platform/tembrox/transport_remux.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/support/files.h"

namespace ovix::tembrox {
namespace {

using ovix::test::FixturePath;
using ovix::test::ReadWholeFile;

constexpr size_t kPacket = 188;

// What a program stream holds, read as the system's parser reads it.
struct ProgramStream {
  // Starts true and is only ever cleared. Parsing goes on after most faults and breaks off only
  // where a start code is missing, as nothing then marks the next unit.
  bool well_formed = true;
  int packs = 0;
  // Stream type by stream id, from the map.
  std::map<uint8_t, uint8_t> map;
  // Each stream's payload, end to end.
  std::map<uint8_t, std::string> payloads;
  int pes_with_timestamp = 0;
  // A 10,000-byte payload with a PTS is written as pieces of 4000, 4000 and 2000 bytes, which adds
  // one to the count above and two to this one.
  int pes_without_timestamp = 0;
  bool ended = false;
};

ProgramStream ReadProgramStream(const base::Bytes& bytes) {
  ProgramStream stream;
  base::ByteReader reader(bytes);
  while (reader.remaining() > 0 && !stream.ended) {
    // A start code is 00 00 01 and an id, so 0x000001e0 shifted right by 8 leaves 1.
    if (reader.ReadBigEndian<uint32_t>() >> 8 != 1) {
      stream.well_formed = false;
      break;
    }
    const uint8_t id = bytes[reader.position() - 1];
    if (id == 0xb9) {
      stream.ended = true;
    } else if (id == 0xba) {
      ++stream.packs;
      // MPEG-2's pack header, whose last three bits count its stuffing.
      const base::ByteSpan pack = reader.ReadBytes(10);
      // The mask picks the leading '01' and the first clock marker; a clock of 0 gives exactly
      // 0x44. `ok()` is tested first because a short read leaves no bytes to index.
      if (!reader.ok() || (pack[0] & 0xc4) != 0x44) stream.well_formed = false;
      if (reader.ok()) reader.Skip(pack[9] & 0x07);
    } else {
      // The body gets a reader of its own, bounded by the declared length, so a fault inside it
      // cannot move the outer reader off the next start code.
      base::ByteReader packet(reader.ReadBytes(reader.ReadBigEndian<uint16_t>()));
      if (id == 0xbc) {
        packet.Skip(2);
        packet.Skip(packet.ReadBigEndian<uint16_t>());
        // An entry is a type, an id and a descriptor length: 02 e0 00 00 maps 0xe0 to type 0x02.
        base::ByteReader entries(packet.ReadBytes(packet.ReadBigEndian<uint16_t>()));
        while (entries.remaining() >= 4) {
          const uint8_t type = entries.Read<uint8_t>();
          stream.map[entries.Read<uint8_t>()] = type;
          entries.Skip(entries.ReadBigEndian<uint16_t>());
        }
      } else if (id != 0xbb) {
        const uint8_t flags = packet.Read<uint8_t>();
        // The top bit is set both for a PTS alone (2 << 6 = 0x80) and for a PTS with a DTS (3 << 6
        // = 0xc0).
        const bool timestamped = packet.Read<uint8_t>() & 0x80;
        packet.Skip(packet.Read<uint8_t>());
        if ((flags & 0xc0) != 0x80) stream.well_formed = false;
        ++(timestamped ? stream.pes_with_timestamp : stream.pes_without_timestamp);
        // Private stream 1 puts the sub-stream, the frame count and a 16-bit frame offset before
        // the audio, and these are no part of the payload.
        if (id == 0xbd) packet.Skip(4);
        stream.payloads[id] += base::AsText(packet.ReadBytes(packet.remaining()));
      }
      if (!packet.ok()) stream.well_formed = false;
    }
    if (!reader.ok()) stream.well_formed = false;
  }
  return stream;
}

std::optional<base::Bytes> Remux(std::string_view transport_stream) {
  return RemuxTransportStream(base::AsBytes(transport_stream));
}

// The fixtures: a transport stream, and its two streams as ffmpeg copies them out of it.
struct Fixture {
  std::string transport = ReadWholeFile(FixturePath(L"remux_source.ts"));
  std::string video = ReadWholeFile(FixturePath(L"remux_source.m2v"));
  std::string audio = ReadWholeFile(FixturePath(L"remux_source.mp2"));
};

TEST(TransportRemuxTest, KeepsEveryByteOfBothStreamsInPacksThatTheMapNames) {
  const Fixture fixture;
  ASSERT_GT(fixture.transport.size(), 100 * kPacket);
  ASSERT_TRUE(IsTransportStream(base::AsBytes(fixture.transport)));
  const std::optional<base::Bytes> remuxed = Remux(fixture.transport);
  ASSERT_TRUE(remuxed);
  ProgramStream stream = ReadProgramStream(*remuxed);
  EXPECT_TRUE(stream.well_formed);
  EXPECT_TRUE(stream.ended);
  EXPECT_EQ(stream.map, (std::map<uint8_t, uint8_t>{{0xe0, 0x02}, {0xc0, 0x03}}));
  // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both binary strings on a mismatch.
  EXPECT_TRUE(stream.payloads[0xe0] == fixture.video);
  EXPECT_TRUE(stream.payloads[0xc0] == fixture.audio);
  // The video's PES packets are longer than a program stream's piece: the pieces after the first
  // of each carry no timestamp.
  EXPECT_GT(stream.pes_without_timestamp, 0);
  EXPECT_GT(stream.pes_with_timestamp, 50);

  // Pieces of any size make the same stream.
  TransportRemuxer remuxer;
  base::Bytes pieced;
  const base::ByteSpan whole = base::AsBytes(fixture.transport);
  // 1000 is no multiple of 188: five packets take 940 bytes and the sixth straddles two calls, so
  // the remuxer has to carry bytes over.
  for (size_t at = 0; at < whole.size(); at += 1000)
    ASSERT_TRUE(remuxer.Feed(whole.subspan(at, std::min<size_t>(1000, whole.size() - at)), pieced));
  // `Feed` holds back the last packet, which has no following sync byte to confirm it; `Finish`
  // takes it, flushes the open PES packets and adds the end code.
  ASSERT_TRUE(remuxer.Finish(pieced));
  EXPECT_TRUE(pieced == *remuxed);
}

TEST(TransportRemuxTest, ACutStreamKeepsWhatItHolds) {
  const Fixture fixture;
  // Cut inside a packet, half-way.
  const std::string cut = fixture.transport.substr(0, fixture.transport.size() / 2 + 100);
  const std::optional<base::Bytes> remuxed = Remux(cut);
  ASSERT_TRUE(remuxed);
  ProgramStream stream = ReadProgramStream(*remuxed);
  EXPECT_TRUE(stream.well_formed);
  // An empty payload would pass the prefix check below, so this asks for a real share of the
  // video.
  EXPECT_GT(stream.payloads[0xe0].size(), fixture.video.size() / 4);
  EXPECT_TRUE(fixture.video.starts_with(stream.payloads[0xe0]));
  EXPECT_TRUE(fixture.audio.starts_with(stream.payloads[0xc0]));
}

TEST(TransportRemuxTest, AStreamWithoutAProgramFails) {
  const Fixture fixture;
  std::string without_association;
  for (size_t at = 0; at + kPacket <= fixture.transport.size(); at += kPacket) {
    const std::string_view packet = std::string_view(fixture.transport).substr(at, kPacket);
    // The PID is the low five bits of the second byte and all of the third: 0x41 0x00 gives 0x100.
    // Without the casts, a signed char of 0x80 or more would spread its sign into the upper bits.
    const int pid = (static_cast<uint8_t>(packet[1]) & 0x1f) << 8 | static_cast<uint8_t>(packet[2]);
    // Whole packets are dropped, so the sync bytes stay 188 apart and only the association table
    // is missing.
    if (pid != 0) without_association += packet;
  }
  // A program table whose CRC does not hold is not read.
  std::string damaged_tables = fixture.transport;
  for (size_t at = 0; at + kPacket <= damaged_tables.size(); at += kPacket) {
    const int pid = (static_cast<uint8_t>(damaged_tables[at + 1]) & 0x1f) << 8 |
                    static_cast<uint8_t>(damaged_tables[at + 2]);
    // After a four-byte packet header and a zero pointer byte the section starts at offset 5, so
    // offset 12 is its eighth byte: covered by the CRC but behind the length field, which stays
    // intact.
    if (pid == 0) damaged_tables[at + 12] ^= 0x55;
  }
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"no program association", without_association},
      {"damaged program association", damaged_tables},
      {"cut before any stream", fixture.transport.substr(0, 3 * kPacket)},
      {"sync bytes and noise",
       [] {
         std::string noise = ovix::test::RandomBytes(200 * kPacket);
         // Sync bytes at the right distance get the noise past the packet search and into the
         // header and table parsing.
         for (size_t at = 0; at < noise.size(); at += kPacket) noise[at] = 0x47;
         return noise;
       }()},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(Remux(c.bytes));
  }
}

}  // namespace
}  // namespace ovix::tembrox
