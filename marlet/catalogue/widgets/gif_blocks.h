#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The block walk of a GIF file that cuts an animation into frames, each a GIF of its own. Every
// length is checked against the file.
namespace ovix::marlet {

enum class GifBlock {
  kUnknown,
  kPlainText,
  kGraphicControl,
  kComment,
  kApplication,
  kImage,
  kTrailer,
};

struct GifScreen {
  int width = 0;
  int height = 0;
  // Bytes of the global colour table.
  size_t global_table_size = 0;
  // The background entry of the global table as 0x00BBGGRR, when the file has a table.
  std::optional<uint32_t> background;
};

// The logical screen of a file that starts with "GIF"; nothing for any other or a short one.
std::optional<GifScreen> ReadGifScreen(std::span<const uint8_t> data);

inline constexpr uint32_t kNoDelay = 0xFFFFFFFF;

struct GifFrameBytes {
  // The file's header and colour table, the frame's blocks and a trailer.
  std::vector<uint8_t> gif;
  int left = 0, top = 0, width = 0, height = 0;
  // In hundredths of a second; kNoDelay without a graphic control extension.
  uint32_t delay = kNoDelay;
  uint32_t disposal = 0;
};

class GifBlocks {
 public:
  GifBlocks(std::span<const uint8_t> data, const GifScreen& screen);

  GifBlock Classify() const;
  // The length of the block at the offset: -1 for an unknown block, 0 for one whose sub-blocks
  // run past the end of the file.
  long BlockLength() const;
  bool SkipBlock();
  // Passes one whole graphic block, with the extensions before it.
  bool SkipFrame();
  // The graphic block at the offset as a GIF of its own, and passes it.
  std::optional<GifFrameBytes> ExtractFrame();

  size_t offset() const { return offset_; }
  void Rewind() { offset_ = first_block_; }
  // The number of graphic blocks from the first block on.
  int CountFrames();

 private:
  // The sub-block chain from `at`, its terminator included; 0 when it runs past the end.
  long SubBlocksLength(size_t at) const;
  uint8_t At(size_t at) const { return at < data_.size() ? data_[at] : 0; }

  std::span<const uint8_t> data_;
  size_t first_block_;
  size_t offset_;
};

}  // namespace ovix::marlet
