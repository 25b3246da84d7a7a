#include <gtest/gtest.h>

#include "common/media/asf_reader.h"
#include "common/media/id3_tags.h"

namespace ovix::media {
namespace {

using namespace std::literals;

// Narrow text stands for itself here, one byte to a character.
std::wstring Latin1(std::string_view text) {
  return {text.begin(), text.end()};
}

void WriteSyncSafe(base::ByteWriter& writer, uint32_t value) {
  for (int shift = 21; shift >= 0; shift -= 7) writer.Write<uint8_t>(value >> shift & 0x7F);
}

struct Frame {
  std::string_view id;
  base::Bytes body;
  uint16_t flags = 0;
};

base::Bytes Id3v2(uint8_t major, const std::vector<Frame>& frames, uint8_t flags = 0) {
  base::ByteWriter body;
  for (const Frame& frame : frames) {
    body.WriteText(frame.id);
    if (major == 2) {
      body.WriteBigEndian<uint8_t>(0);
      body.WriteBigEndian<uint16_t>(static_cast<uint16_t>(frame.body.size()));
    } else if (major == 3) {
      body.WriteBigEndian<uint32_t>(static_cast<uint32_t>(frame.body.size()));
    } else {
      WriteSyncSafe(body, static_cast<uint32_t>(frame.body.size()));
    }
    if (major > 2) body.WriteBigEndian<uint16_t>(frame.flags);
    body.WriteBytes(frame.body);
  }
  body.WriteZeros(16);  // padding
  base::ByteWriter tag;
  tag.WriteText("ID3");
  tag.Write<uint8_t>(major);
  tag.Write<uint8_t>(0);
  tag.Write<uint8_t>(flags);
  WriteSyncSafe(tag, static_cast<uint32_t>(body.size()));
  tag.WriteBytes(body.bytes());
  return tag.Take();
}

base::Bytes Text(uint8_t encoding, base::ByteSpan text) {
  base::Bytes body{encoding};
  body.insert(body.end(), text.begin(), text.end());
  return body;
}

base::Bytes Utf16(std::wstring_view text, bool bom) {
  base::ByteWriter writer;
  if (bom) writer.WriteBytes(base::AsBytes("\xFF\xFE"sv));
  writer.WriteUtf16(text);
  writer.Write<uint16_t>(0);
  return writer.Take();
}

TEST(Id3Test, ReadsTitleAndPerformerOfEveryVersion) {
  const base::Bytes utf8_song = Text(3, base::AsBytes("\xE6\xAD\x8C\xF0\x9F\x8E\xB5"sv));
  const struct {
    base::Bytes tag;
    MediaTags tags;
  } cases[] = {
      {Id3v2(2, {{"TT2", Text(0, base::AsBytes("Song"sv))},
                 {"TP1", Text(0, base::AsBytes("Singer "sv))}}),
       {L"Song", L"Singer"}},
      {Id3v2(3, {{"TALB", Text(0, base::AsBytes("Album"sv))},
                 {"TIT2", Text(1, Utf16(L"歌曲", true))},
                 {"TPE1", Text(0, base::AsBytes("Band\0Other"sv))}}),
       {L"歌曲", L"Band"}},
      // Compressed frames are passed over, and an empty value is none.
      {Id3v2(3, {{"TIT2", Text(0, base::AsBytes("zipped"sv)), 0x0080}, {"TPE1", Text(0, {})}}), {}},
      // A data length indicator comes before the text.
      {Id3v2(4, {{"TIT2",
                  [&] {
                    base::Bytes body{0, 0, 0, 8};
                    body.insert(body.end(), utf8_song.begin(), utf8_song.end());
                    return body;
                  }(),
                  0x0001},
                 {"TPE1", Text(2, base::AsBytes("\x4E\x2D"sv))}}),
       {L"歌\U0001F3B5", L"中"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Id3v2TagSize(c.tag), c.tag.size());
    EXPECT_EQ(ReadId3v2(c.tag, Latin1), c.tags);
  }
}

TEST(Id3Test, UndoesUnsynchronisationAndSurvivesEveryCut) {
  // 0xFF 0xFE of the byte order mark is written 0xFF 0x00 0xFE.
  base::Bytes tag =
      Id3v2(3, {{"TIT2", Text(1, base::AsBytes("\xFF\x00\xFE\x41\x00\x00\x00"sv))}}, 0x80);
  EXPECT_EQ(ReadId3v2(tag, Latin1).title, L"A");
  const base::Bytes whole = Id3v2(3, {{"TIT2", Text(0, base::AsBytes("Title"sv))}});
  for (size_t size = 0; size < whole.size(); ++size) {
    const MediaTags tags = ReadId3v2(base::ByteSpan(whole).first(size), Latin1);
    EXPECT_TRUE(tags.empty() || tags.title == L"Title");
  }
  EXPECT_FALSE(Id3v2TagSize(base::AsBytes("ID3\3\0\0\x80\0\0\0"sv)));
  EXPECT_FALSE(Id3v2TagSize(base::AsBytes("ID3\5\0\0\0\0\0\0"sv)));
}

TEST(Id3Test, VersionOneSitsInTheLast128Bytes) {
  std::string tail(200, 'x');
  std::string tag = "TAG" + std::string("Old song").append(22, '\0') + "Old singer" +
                    std::string(20, ' ') + std::string(65, '\0');
  tail.replace(tail.size() - 128, 128, tag);
  EXPECT_EQ(ReadId3v1(base::AsBytes(tail), Latin1), (MediaTags{L"Old song", L"Old singer"}));
  EXPECT_TRUE(ReadId3v1(base::AsBytes(tail.substr(0, 100)), Latin1).empty());
}

TEST(Id3Test, RecognisesMpegFrameHeaders) {
  EXPECT_TRUE(IsMpegFrameHeader(base::AsBytes("\xFF\xFB\x90\x64"sv)));
  EXPECT_FALSE(IsMpegFrameHeader(base::AsBytes("\xFF\xFB\xF0\x64"sv)));
  EXPECT_FALSE(IsMpegFrameHeader(base::AsBytes("RIFF"sv)));
}

base::Bytes AsfObject(base::ByteSpan id, base::ByteSpan body) {
  base::ByteWriter writer;
  writer.WriteBytes(id);
  writer.Write<uint64_t>(24 + body.size());
  writer.WriteBytes(body);
  return writer.Take();
}

constexpr auto kHeaderId = "\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C"sv;
constexpr auto kDescriptionId =
    "\x33\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C"sv;
constexpr auto kExtendedId = "\x40\xA4\xD0\xD2\x07\xE3\xD2\x11\x97\xF0\x00\xA0\xC9\x5E\xA8\x50"sv;

base::Bytes AsfHeader(const std::vector<base::Bytes>& objects) {
  base::ByteWriter children;
  for (const base::Bytes& object : objects) children.WriteBytes(object);
  base::ByteWriter header;
  header.WriteBytes(base::AsBytes(kHeaderId));
  header.Write<uint64_t>(30 + children.size());
  header.Write<uint32_t>(static_cast<uint32_t>(objects.size()));
  header.Write<uint16_t>(0x0201);
  header.WriteBytes(children.bytes());
  return header.Take();
}

TEST(AsfTest, ReadsTheDescriptionsAndRejectsDamage) {
  base::ByteWriter description;
  const base::Bytes title = Utf16(L"标题", false);
  description.Write<uint16_t>(static_cast<uint16_t>(title.size()));
  description.Write<uint16_t>(0);
  description.WriteZeros(6);
  description.WriteBytes(title);

  base::ByteWriter extended;
  extended.Write<uint16_t>(2);
  for (const auto& [name, value] : {std::pair{L"WM/Year"sv, L"2007"sv}, {L"Author"sv, L"歌手"sv}}) {
    const base::Bytes name_bytes = Utf16(name, false);
    const base::Bytes value_bytes = Utf16(value, false);
    extended.Write<uint16_t>(static_cast<uint16_t>(name_bytes.size()));
    extended.WriteBytes(name_bytes);
    extended.Write<uint16_t>(0);
    extended.Write<uint16_t>(static_cast<uint16_t>(value_bytes.size()));
    extended.WriteBytes(value_bytes);
  }
  const base::Bytes header =
      AsfHeader({AsfObject(base::AsBytes(kDescriptionId), description.bytes()),
                 AsfObject(base::AsBytes(kExtendedId), extended.bytes())});
  EXPECT_EQ(AsfHeaderSize(header), header.size());
  EXPECT_EQ(ReadAsfTags(header), (MediaTags{L"标题", L"歌手"}));

  for (size_t size = 0; size < header.size(); ++size) {
    EXPECT_FALSE(ReadAsfTags(base::ByteSpan(header).first(size)));
  }
  base::Bytes lying = header;
  lying[30 + 16] = 0x10;  // the first object claims less than its own header
  EXPECT_FALSE(ReadAsfTags(lying));
  EXPECT_FALSE(AsfHeaderSize(base::AsBytes("ID3\3\0\0\0\0\0\0"sv)));
}

}  // namespace
}  // namespace ovix::media
