// Animated GIF files: the block walk that cuts them into frames reads nothing past the file, and
// every frame it cuts is a GIF of its own.
#include <cstdint>
#include <cstdlib>

#include "marlet/catalogue/widgets/gif_blocks.h"

using namespace ovix::marlet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  const auto screen = ReadGifScreen(bytes);
  if (!screen) return 0;
  GifBlocks blocks(bytes, *screen);
  const int frames = blocks.CountFrames();
  blocks.Rewind();
  for (int frame = 0; frame < frames; ++frame) {
    const auto cut = blocks.ExtractFrame();
    if (!cut) break;
    if (!ReadGifScreen(cut->gif)) std::abort();
  }
  return 0;
}
