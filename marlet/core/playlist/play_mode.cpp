#include "marlet/core/playlist/play_mode.h"

#include <iterator>

namespace ovix::marlet {
namespace {

int Wrapped(Step step, int row, int count) {
  if (step == Step::kNext) return row + 1 >= count ? 0 : row + 1;
  return row - 1 < 0 ? count - 1 : row - 1;
}

// The neighbour, or nothing past either end of the list.
std::optional<int> Bounded(Step step, int row, int count) {
  if (row < 0) return std::nullopt;
  const int next = step == Step::kNext ? row + 1 : row - 1;
  if (next < 0 || next >= count) return std::nullopt;
  return next;
}

}  // namespace

const PlayModeInfo* PlayModeInfoOf(int mode) {
  return mode >= 0 && mode < static_cast<int>(std::size(kPlayModes)) ? &kPlayModes[mode] : nullptr;
}

std::optional<int> PlayModeOfCommand(int command) {
  for (int mode = 0; mode < static_cast<int>(std::size(kPlayModes)); ++mode) {
    if (kPlayModes[mode].command == command) return mode;
  }
  return std::nullopt;
}

std::optional<int> StepRow(int mode, Step step, bool manual, int current_row, int count,
                           int random) {
  if (count <= 0 || !PlayModeInfoOf(mode)) return std::nullopt;
  switch (static_cast<PlayMode>(mode)) {
    case PlayMode::kLoop:
      return Wrapped(step, current_row, count);
    case PlayMode::kRandom:
      return random % count;
    case PlayMode::kSequential:
      return manual ? Wrapped(step, current_row, count) : Bounded(step, current_row, count);
    case PlayMode::kSingle:
      if (manual) return Wrapped(step, current_row, count);
      return std::nullopt;
    case PlayMode::kSingleLoop:
      if (manual) return Wrapped(step, current_row, count);
      if (current_row < 0) return std::nullopt;
      return current_row;
  }
  return std::nullopt;
}

}  // namespace ovix::marlet
