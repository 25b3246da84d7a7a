#pragma once

#include <optional>
#include <string_view>

namespace ovix::marlet {

// Stored as the integer it came as: a host may set a value outside the table, which then plays
// nothing further and shows no caption.
enum class PlayMode : int { kLoop = 0, kRandom = 1, kSequential = 2, kSingle = 3, kSingleLoop = 4 };

inline constexpr int kDefaultPlayMode = static_cast<int>(PlayMode::kSequential);

struct PlayModeInfo {
  int command;
  std::wstring_view menu_text;
  std::wstring_view caption;
};

inline constexpr PlayModeInfo kPlayModes[] = {
    {2125, L"循环播放(&L)", L"(循环播放)"},     {2126, L"随机播放(&R)", L"(随机播放)"},
    {2127, L"顺序播放(&S)", L"(顺序播放)"},     {2128, L"单个播放(&I)", L"(单个播放)"},
    {2129, L"单个循环播放(&J)", L"(单个循环)"},
};

// Null for a mode outside the table.
const PlayModeInfo* PlayModeInfoOf(int mode);
// The mode that a menu command chooses.
std::optional<int> PlayModeOfCommand(int command);

enum class Step { kNext, kPrevious };

// The row to play after `current_row` (-1 when the current item has left the list) among `count`
// rows, or nothing when playback should stop. `manual` is a user's request, not the end of the
// media. `random` is a fresh non-negative random number, used by the random mode only.
std::optional<int> StepRow(int mode, Step step, bool manual, int current_row, int count,
                           int random);

}  // namespace ovix::marlet
