#include "marlet/catalogue/widgets/gif_blocks.h"

namespace ovix::marlet {
namespace {

constexpr size_t kScreenEnd = 13;

size_t TableSize(uint8_t flags) {
  return flags & 0x80 ? 3u << ((flags & 7) + 1) : 0;
}

uint16_t Word(std::span<const uint8_t> data, size_t at) {
  return at + 1 < data.size() ? static_cast<uint16_t>(data[at] | data[at + 1] << 8) : 0;
}

}  // namespace

std::optional<GifScreen> ReadGifScreen(std::span<const uint8_t> data) {
  if (data.size() < kScreenEnd || data[0] != 'G' || data[1] != 'I' || data[2] != 'F') {
    return std::nullopt;
  }
  GifScreen screen{.width = Word(data, 6), .height = Word(data, 8)};
  screen.global_table_size = TableSize(data[10]);
  if (kScreenEnd + screen.global_table_size > data.size()) return std::nullopt;
  if (screen.global_table_size > 0) {
    const size_t entry = kScreenEnd + size_t{data[11]} * 3;
    if (entry + 2 < data.size()) {
      screen.background = data[entry] | data[entry + 1] << 8 | data[entry + 2] << 16;
    }
  }
  return screen;
}

GifBlocks::GifBlocks(std::span<const uint8_t> data, const GifScreen& screen)
    : data_(data), first_block_(kScreenEnd + screen.global_table_size), offset_(first_block_) {}

GifBlock GifBlocks::Classify() const {
  if (offset_ >= data_.size()) return GifBlock::kUnknown;
  switch (data_[offset_]) {
    case '!':
      switch (At(offset_ + 1)) {
        case 0x01:
          return GifBlock::kPlainText;
        case 0xF9:
          return GifBlock::kGraphicControl;
        case 0xFE:
          return GifBlock::kComment;
        case 0xFF:
          return GifBlock::kApplication;
        default:
          return GifBlock::kUnknown;
      }
    case ',':
      return GifBlock::kImage;
    case ';':
      return GifBlock::kTrailer;
    default:
      return GifBlock::kUnknown;
  }
}

long GifBlocks::SubBlocksLength(size_t at) const {
  long length = 0;
  while (at < data_.size()) {
    const size_t count = data_[at];
    length += static_cast<long>(count) + 1;
    if (count == 0) return length;
    at += count + 1;
  }
  return 0;
}

long GifBlocks::BlockLength() const {
  // A sub-block sum of 0 makes the whole block 0.
  const auto with = [](long head, long sub_blocks) {
    return sub_blocks > 0 ? head + sub_blocks : 0;
  };
  switch (Classify()) {
    case GifBlock::kApplication:
      return with(14, SubBlocksLength(offset_ + 14));
    case GifBlock::kComment:
      return with(2, SubBlocksLength(offset_ + 2));
    case GifBlock::kGraphicControl:
      return 8;
    case GifBlock::kPlainText:
      return with(15, SubBlocksLength(offset_ + 15));
    case GifBlock::kImage: {
      if (offset_ + 9 >= data_.size()) return 0;
      const auto local = static_cast<long>(TableSize(data_[offset_ + 9]));
      return with(11 + local, SubBlocksLength(offset_ + 11 + local));
    }
    case GifBlock::kTrailer:
      return 1;
    default:
      return -1;
  }
}

bool GifBlocks::SkipBlock() {
  const long length = BlockLength();
  if (length <= 0 || offset_ + static_cast<size_t>(length) > data_.size()) return false;
  offset_ += static_cast<size_t>(length);
  return true;
}

bool GifBlocks::SkipFrame() {
  for (;;) {
    switch (Classify()) {
      case GifBlock::kApplication:
      case GifBlock::kComment:
        if (!SkipBlock()) return false;
        continue;
      case GifBlock::kGraphicControl:
        if (!SkipBlock()) return false;
        for (GifBlock next = Classify(); next != GifBlock::kImage && next != GifBlock::kPlainText;
             next = Classify()) {
          if (next == GifBlock::kTrailer || !SkipBlock()) return false;
        }
        return SkipBlock();
      case GifBlock::kImage:
      case GifBlock::kPlainText:
        return SkipBlock();
      default:
        return false;
    }
  }
}

int GifBlocks::CountFrames() {
  Rewind();
  int count = 0;
  while (SkipFrame()) ++count;
  return count;
}

std::optional<GifFrameBytes> GifBlocks::ExtractFrame() {
  GifFrameBytes frame;
  const size_t start = offset_;
  bool seen_control = false;
  for (;;) {
    const GifBlock block = Classify();
    const size_t at = offset_;
    if (block == GifBlock::kGraphicControl) {
      if (!SkipBlock()) return std::nullopt;
      frame.delay = Word(data_, at + 4);
      frame.disposal = (At(at + 3) >> 2) & 7;
      seen_control = true;
      continue;
    }
    if (block == GifBlock::kImage || block == GifBlock::kPlainText) {
      if (!SkipBlock()) return std::nullopt;
      if (block == GifBlock::kImage) {
        frame.left = Word(data_, at + 1);
        frame.top = Word(data_, at + 3);
        frame.width = Word(data_, at + 5);
        frame.height = Word(data_, at + 7);
      }
      break;
    }
    // Extensions before the graphic control extension belong to no frame but are carried along;
    // after it, anything but the picture is passed as well.
    if ((block == GifBlock::kApplication || block == GifBlock::kComment ||
         (seen_control && block != GifBlock::kTrailer && block != GifBlock::kUnknown)) &&
        SkipBlock()) {
      continue;
    }
    return std::nullopt;
  }
  const auto header = data_.first(first_block_);
  frame.gif.assign(header.begin(), header.end());
  frame.gif.insert(frame.gif.end(), data_.begin() + static_cast<ptrdiff_t>(start),
                   data_.begin() + static_cast<ptrdiff_t>(offset_));
  frame.gif.push_back(';');
  return frame;
}

}  // namespace ovix::marlet
