/*
 * Checks by table the parts of the playlist that need no window or list: the row a play mode steps
 * to, the mode a command number stands for, and the splitting of an item's property text. Inputs
 * go straight into the functions, with the random number passed in, so the results are fixed.
 */
#include "marlet/core/playlist/play_mode.h"

#include <gtest/gtest.h>

#include "marlet/core/playlist/play_item_prop.h"

namespace ovix::marlet {
namespace {

constexpr std::optional<int> kNone = std::nullopt;
// With five rows, 13 % 5 = 3, which is the row expected of mode 1 in both directions.
constexpr int kRandom = 13;

// An empty result means that play stops. In mode 2 on row 4 of five, the user's "next" wraps to 0,
// while the end of the media gives nothing.
struct StepCase {
  int mode;
  int current;
  // Next and previous, each by the user and at the end of the media.
  std::optional<int> next_manual, next_end, previous_manual, previous_end;
};

// Five rows; current -1 is an item that has left the list.
constexpr StepCase kStepCases[] = {
    {0, 2, 3, 3, 1, 1},
    {0, 4, 0, 0, 3, 3},
    {0, 0, 1, 1, 4, 4},
    {0, -1, 0, 0, 4, 4},
    {1, 2, 3, 3, 3, 3},
    {2, 2, 3, 3, 1, 1},
    {2, 4, 0, kNone, 3, 3},
    {2, 0, 1, 1, 4, kNone},
    {2, -1, 0, kNone, 4, kNone},
    {3, 2, 3, kNone, 1, kNone},
    {3, 4, 0, kNone, 3, kNone},
    {4, 2, 3, 2, 1, 2},
    {4, 0, 1, 0, 4, 0},
    {4, -1, 0, kNone, 4, kNone},
    {5, 2, kNone, kNone, kNone, kNone},
    {-1, 2, kNone, kNone, kNone, kNone},
};

TEST(PlayModeTest, EveryModeStepsByItsTable) {
  for (const StepCase& c : kStepCases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", row " << c.current);
    EXPECT_EQ(StepRow(c.mode, Step::kNext, true, c.current, 5, kRandom), c.next_manual);
    EXPECT_EQ(StepRow(c.mode, Step::kNext, false, c.current, 5, kRandom), c.next_end);
    EXPECT_EQ(StepRow(c.mode, Step::kPrevious, true, c.current, 5, kRandom), c.previous_manual);
    EXPECT_EQ(StepRow(c.mode, Step::kPrevious, false, c.current, 5, kRandom), c.previous_end);
  }
  // Even mode 0, which otherwise wraps round, has no row to give for an empty list.
  EXPECT_EQ(StepRow(0, Step::kNext, true, 0, 0, kRandom), kNone);
}

TEST(PlayModeTest, CommandsCaptionsAndStrangeModes) {
  EXPECT_EQ(PlayModeOfCommand(2129), 4);
  EXPECT_EQ(PlayModeOfCommand(2130), std::nullopt);
  EXPECT_EQ(PlayModeInfoOf(2)->caption, L"(顺序播放)");
  // Unknown modes give a null pointer, so it has to be tested before the caption is read.
  EXPECT_EQ(PlayModeInfoOf(5), nullptr);
  EXPECT_EQ(PlayModeInfoOf(-1), nullptr);
}

TEST(PlayItemPropTest, SplitsAsTheFormatsWriteIt) {
  const struct {
    std::wstring_view text;
    PlayItemProp prop;
  } cases[] = {
      {L"", {}},
      {L"ABCDEF", {}},
      {L"ABC-12", {L"ABC", 0, 0}},
      {L"ABC-12-", {L"ABC", 12, 0}},
      {L"-0-4", {L"", 0, 4}},
      {L"12:7-0-1", {L"12:7", 0, 1}},
      {L"ABC--7", {L"ABC", 0, 7}},
      {L"ABC-x-2", {L"ABC", 0, 2}},
      {L"ABC-9876543210123-0", {L"ABC", 9876543210123, 0}},
      {L"ABC-1-2-3", {L"ABC", 1, 2}},
      {L"ABC-99999999999999999999-1", {L"ABC", 0, 1}},
  };
  // The middle number counts only once a second dash closes it: "ABC-12" gives 0, "ABC-12-" gives
  // 12. A number that is no number or too large for 64 bits becomes 0 without spoiling the other
  // parts, and anything after a third dash is dropped.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.text.begin(), c.text.end()));
    EXPECT_EQ(ParsePlayItemProp(c.text), c.prop);
  }
  EXPECT_EQ(FormatPlayItemProp({L"ABC", 9876543210123, 7}), L"ABC-9876543210123-7");
}

}  // namespace
}  // namespace ovix::marlet
