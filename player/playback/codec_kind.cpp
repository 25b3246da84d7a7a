#include "player/playback/codec_kind.h"

#include <iterator>

namespace ovix::player {
namespace {

// By kind, from 1.
constexpr const char* kCodecNames[] = {"unknown", "unknown", "real", "quicktime", "flash", "flash"};

}  // namespace

const char* CodecKindName(int kind) {
  if (kind < 1 || kind > int(std::size(kCodecNames))) return nullptr;
  return kCodecNames[kind - 1];
}

}  // namespace ovix::player
