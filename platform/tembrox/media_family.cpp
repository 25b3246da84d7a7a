/*
 * Tells a media file's family from its first bytes and turns that family into the codec to report
 * when decoding fails. `SniffFamily` tries a table of signatures, then the transport stream test,
 * and turns to the extension only when there are no bytes. The functions keep no state and work on
 * constant tables.
 */
#include "platform/tembrox/media_family.h"

#include <array>
#include <cwctype>
#include <string>

#include "platform/tembrox/transport_remux.h"

namespace ovix::tembrox {
namespace {

// The table is searched in order and the first match wins, so a longer signature has to stand
// before a shorter one that it begins with: "ftypqt" before "ftyp".
struct Signature {
  size_t offset;
  // Bytes that contain a zero need an explicit length, because a string_view made from a bare
  // literal ends at the first zero.
  std::string_view bytes;
  MediaFamily family;
};

// The containers that announce themselves in their first bytes.
constexpr std::array<Signature, 16> kSignatures = {{
    {0, ".RMF", MediaFamily::kReal},
    {0, ".ra\xfd", MediaFamily::kReal},
    {4, "ftypqt", MediaFamily::kQuickTime},
    {4, "moov", MediaFamily::kQuickTime},
    {4, "mdat", MediaFamily::kQuickTime},
    {4, "ftyp", MediaFamily::kSystem},
    {0, "FLV\x01", MediaFamily::kFlashVideo},
    {0, "FWS", MediaFamily::kFlash},
    {0, "CWS", MediaFamily::kFlash},
    {0, "RIFF", MediaFamily::kSystem},
    {0, "\x30\x26\xb2\x75", MediaFamily::kSystem},  // ASF
    {0, "\x1a\x45\xdf\xa3", MediaFamily::kSystem},  // Matroska and WebM
    {0, "OggS", MediaFamily::kSystem},
    {0, "fLaC", MediaFamily::kSystem},
    {0, "ID3", MediaFamily::kSystem},
    {0, std::string_view("\x00\x00\x01\xba", 4), MediaFamily::kSystem},  // MPEG program stream
}};

struct ExtensionFamily {
  // In lower case and with the dot, as the lookup lowers only the extension that it is given.
  std::wstring_view extension;
  MediaFamily family;
};

constexpr std::array<ExtensionFamily, 9> kExtensions = {{
    {L".rm", MediaFamily::kReal},
    {L".rmvb", MediaFamily::kReal},
    {L".ra", MediaFamily::kReal},
    {L".ram", MediaFamily::kReal},
    {L".mov", MediaFamily::kQuickTime},
    {L".qt", MediaFamily::kQuickTime},
    {L".flv", MediaFamily::kFlashVideo},
    {L".f4v", MediaFamily::kFlashVideo},
    {L".swf", MediaFamily::kFlash},
}};

}  // namespace

MediaFamily SniffFamily(base::ByteSpan head, std::wstring_view extension) {
  for (const Signature& signature : kSignatures) {
    // A head too short for a signature skips it. "ftypqt" at offset 4 needs 10 bytes, so a head of
    // 9 can only match "ftyp", which needs 8.
    if (head.size() >= signature.offset + signature.bytes.size() &&
        base::AsText(head.subspan(signature.offset, signature.bytes.size())) == signature.bytes)
      return signature.family;
  }
  if (IsTransportStream(head)) return MediaFamily::kSystem;
  // Bytes that match nothing settle the matter, whatever the extension says.
  if (!head.empty()) return MediaFamily::kUnknown;
  std::wstring lower(extension);
  for (wchar_t& c : lower) c = static_cast<wchar_t>(std::towlower(c));
  for (const ExtensionFamily& known : kExtensions) {
    if (lower == known.extension) return known.family;
  }
  // An extension outside the table, such as ".mkv", is left to the system's filters; without one
  // there is nothing to go by.
  return lower.empty() ? MediaFamily::kUnknown : MediaFamily::kSystem;
}

bool SystemPlays(MediaFamily family) {
  return family != MediaFamily::kReal;
}

CodecKind MissingCodecOf(MediaFamily family, CodecKind stream) {
  switch (family) {
    case MediaFamily::kReal:
      return CodecKind::kReal;
    case MediaFamily::kQuickTime:
      return CodecKind::kQuickTime;
    case MediaFamily::kFlashVideo:
      return CodecKind::kFlashVideo;
    case MediaFamily::kFlash:
      return CodecKind::kFlash;
    case MediaFamily::kSystem:
      // Anything but sound counts as a picture here, even kNone, so a known container always names
      // a codec.
      return stream == CodecKind::kSound ? CodecKind::kSound : CodecKind::kPicture;
    case MediaFamily::kUnknown:
      return stream;
  }
  return stream;
}

}  // namespace ovix::tembrox
