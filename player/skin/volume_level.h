#pragma once

namespace ovix::player {

// Which sound picture a volume shows: 0; 1 to 32; 33 to 65; 66 and above.
enum class VolumeLevel { kZero, kSmall, kBig, kFull };

constexpr VolumeLevel VolumeLevelOf(int volume) {
  if (volume <= 0) return VolumeLevel::kZero;
  if (volume <= 32) return VolumeLevel::kSmall;
  if (volume >= 66) return VolumeLevel::kFull;
  return VolumeLevel::kBig;
}

// The picture of `level` among the four, in the order of the levels.
template <class Picture>
const Picture& PictureOf(VolumeLevel level, const Picture& zero, const Picture& small,
                         const Picture& big, const Picture& full) {
  switch (level) {
    case VolumeLevel::kZero:
      return zero;
    case VolumeLevel::kSmall:
      return small;
    case VolumeLevel::kBig:
      return big;
    default:
      return full;
  }
}

}  // namespace ovix::player
