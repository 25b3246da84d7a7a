/*
 * Checks with fixed numbers how lyric text becomes time-ordered entries, how those entries and a
 * playback time give the row, scroll, colour and drag target, and how a clock keeps that time. The
 * layout tests parse a small lyric first and hand the store to functions that compute from it.
 * Time is a plain argument throughout, so nothing here waits or opens a window.
 */
#include "cantil/lyric_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cantil/lyric_clock.h"
#include "cantil/lyric_layout.h"

namespace ovix::cantil {
namespace {

using Entries = std::vector<std::pair<uint32_t, std::wstring>>;

// Line numbers start at 1, since 0 stands for the time before the first entry. GetLineAt is
// dereferenced unchecked, so this relies on an entry for each line up to count().
Entries EntriesOf(const LyricStore& lyric) {
  Entries entries;
  for (uint32_t line = 1; line <= lyric.count(); ++line) {
    const auto entry = lyric.GetLineAt(line);
    entries.emplace_back(entry->time_ms, entry->text);
  }
  return entries;
}

// Short fractions are filled up to thousandths and longer ones count as they stand: .5 is 500 ms,
// .05 is 50 and .1234 is 1234. Adjacent tags share the text after them, and entries come out in
// time order, with equal times left in text order.
TEST(LyricStoreTest, ParsesTheTagsThatLyricsCarry) {
  const struct {
    const wchar_t* text;
    Entries entries;
  } kCases[] = {
      {L"[00:01.50]A\r\n[00:05]B", {{1500, L"A"}, {5000, L"B"}}},
      {L"[01:02.5][00:10]Chorus", {{10000, L"Chorus"}, {62500, L"Chorus"}}},
      {L"[00:01]Hello[00:02]World", {{1000, L"Hello"}, {2000, L"World"}}},
      {L"[00:01] [00:02]Hello\n[00:03]x", {{3000, L"x"}}},
      {L"[ti:Title]\n[offset:500]\n[ar:Singer]", {}},
      {L"[12]x\n[:]y", {{0, L"y"}, {12000, L"x"}}},
      {L"[1:02:03]x", {{123000, L"x"}}},
      {L"[00:00.123]a\n[00:00.1234]b\n[00:00.05]c", {{50, L"c"}, {123, L"a"}, {1234, L"b"}}},
      {L"[00:02]b\n[00:01]a1\n[00:01]a2", {{1000, L"a1"}, {1000, L"a2"}, {2000, L"b"}}},
      {L"[00:01]a\r\n\r\n\n[00:02]b\n", {{1000, L"a"}, {2000, L"b"}}},
      {L"[00:01]a]b\n[00:02][", {{2000, L"["}}},
      {L"\xFEFF[00:01]first\r\n[00:02]second", {{1000, L"first"}, {2000, L"second"}}},
      {L"[00:01]中文 & 歌词", {{1000, L"中文 & 歌词"}}},
      {L"[4294967:17]wraps", {{static_cast<uint32_t>((4294967u * 60 + 17) * 1000), L"wraps"}}},
  };
  for (const auto& test : kCases) {
    LyricStore lyric;
    EXPECT_EQ(lyric.Parse(test.text), !test.entries.empty()) << test.text;
    EXPECT_EQ(EntriesOf(lyric), test.entries) << test.text;
  }
}

TEST(LyricStoreTest, FindsTheLineInForceAndTheDisplayText) {
  LyricStore lyric;
  ASSERT_TRUE(lyric.Parse(L"[00:10]a\n[00:14]b\n[00:20]c\n[00:30]d"));
  const std::pair<uint32_t, uint32_t> kTimes[] = {{0, 0},     {9999, 0},  {10000, 1}, {13999, 1},
                                                  {14000, 2}, {25000, 3}, {30000, 4}, {99999, 4}};
  // A row is in force from its own time on: 13999 is still row 1, 14000 is row 2, and the last row
  // has no end here.
  for (const auto& [time, line] : kTimes) EXPECT_EQ(lyric.FindLineAtTime(time), line) << time;
  EXPECT_FALSE(lyric.GetLineAt(0));
  EXPECT_FALSE(lyric.GetLineAt(5));
  EXPECT_EQ(lyric.GetDisplayText(), L"a\nb\nc\nd\n");
  // The display text has no tags left, so it parses as no lyric.
  EXPECT_FALSE(lyric.Parse(lyric.GetDisplayText()));
  EXPECT_EQ(lyric.count(), 0u);
}

TEST(LyricStoreTest, ReadsUtf16BytesUpToTheirFirstNul) {
  const std::u16string text = u"\xFEFF[00:01]歌\r\n[00:02]b";
  std::vector<uint8_t> bytes;
  // The zero is added as a character because a plain literal would be cut off at it. Each unit is
  // stored low byte first.
  for (const char16_t unit : text + u'\0' + u"[00:03]after the end") {
    bytes.push_back(static_cast<uint8_t>(unit));
    bytes.push_back(static_cast<uint8_t>(unit >> 8));
  }
  LyricStore lyric;
  ASSERT_TRUE(lyric.ParseUtf16(bytes));
  EXPECT_EQ(EntriesOf(lyric), (Entries{{1000, L"歌"}, {2000, L"b"}}));
  // Eight one-byte characters pair up into four units, the first 0x305B, so no tag is found.
  EXPECT_FALSE(lyric.ParseUtf16(std::vector<uint8_t>{'[', '0', '0', ':', '0', '1', ']', 'a'}));
}

TEST(LyricLayoutTest, ScrollsAndFadesTheRowInForce) {
  LyricStore lyric;
  ASSERT_TRUE(lyric.Parse(L"[00:10]a\n[00:14]b"));
  constexpr int kPitch = 19;  // A 14-pixel row and 5 pixels of row space.

  EXPECT_EQ(PlaybackAt(lyric, 5000, kPitch).line, 0u);
  EXPECT_EQ(PlaybackAt(lyric, 5000, kPitch).scroll, 0);
  const PlaybackPosition middle = PlaybackAt(lyric, 12000, kPitch);
  EXPECT_EQ(middle.line, 1u);
  EXPECT_EQ(middle.scroll, 9);
  EXPECT_EQ(PlaybackAt(lyric, 14000, kPitch).scroll, kPitch);
  EXPECT_FALSE(PlaybackAt(lyric, 33999, kPitch).ended);
  EXPECT_TRUE(PlaybackAt(lyric, 34000, kPitch).ended);

  // 300 ms is 60 % of the fade, taken per channel: 0x64 is 100, which gives 60, or 0x3C. Past the
  // full fade the highlight colour stays, without its top byte.
  EXPECT_EQ(HighlightColor(0x000000, 0x0A1464, 300), 0x060C3Cu);
  EXPECT_EQ(HighlightColor(0x6464C8, 0x000000, 300), 0x282850u);
  EXPECT_EQ(HighlightColor(0x000000, 0xFFFFFFFF, 2000), 0xFFFFFFu);

  // Two entries at one time: no span of zero.
  ASSERT_TRUE(lyric.Parse(L"[00:01]a\n[00:01]b\n[00:02]c"));
  EXPECT_EQ(PlaybackAt(lyric, 1000, kPitch).scroll, 0);
  EXPECT_EQ(PlaybackAt(lyric, 1001, kPitch).scroll, kPitch);
}

TEST(LyricLayoutTest, ADragStaysOnTheLyricAndNamesATime) {
  LyricStore lyric;
  ASSERT_TRUE(lyric.Parse(L"[00:10]a\n[00:14]b\n[01:15.3]c"));
  constexpr int kPitch = 20;

  EXPECT_EQ(DragOffset(lyric, 0, 100, 130, kPitch), 0);
  EXPECT_EQ(DragOffset(lyric, 10, 100, 70, kPitch), 40);
  // The last row's step is the last row's: its 20 seconds are all within reach.
  EXPECT_EQ(DragOffset(lyric, 10, 100, -900, kPitch), 59);

  EXPECT_EQ(DragAt(lyric, 0, kPitch).target_ms, 10000u);
  EXPECT_EQ(DragAt(lyric, 5, kPitch).target_ms, 11000u);
  EXPECT_EQ(DragAt(lyric, 30, kPitch).line, 2u);
  // Row 2 spans 61300 ms and pixel 30 is halfway down it, so half of that is added to 14000.
  EXPECT_EQ(DragAt(lyric, 30, kPitch).target_ms, 14000u + 30650u);
  EXPECT_EQ(DragAt(lyric, 40, kPitch).target_ms, 75300u);
  EXPECT_EQ(DragAt(lyric, 59, kPitch).target_ms, 75300u + 19000u);

  EXPECT_EQ(TimeLabel(75300), L"01:15");
  EXPECT_EQ(TimeLabel(9000), L"00:09");
  EXPECT_EQ(TimeLabel(600000), L"10:00");
}

TEST(LyricClockTest, AdvancesOnlyWhileItRuns) {
  LyricClock clock;
  clock.Set(1000, 5000);
  EXPECT_EQ(clock.Position(9000), 5000u);
  clock.Run(9000);
  EXPECT_EQ(clock.Position(9500), 5500u);
  clock.Pause(9500);
  EXPECT_EQ(clock.Position(20000), 5500u);
  clock.Set(20000, 700);
  clock.Run(30000);
  EXPECT_EQ(clock.Position(30100), 800u);
  // Set moves the position without changing whether the clock runs: after the pause it waited at
  // 700 until Run, while here it goes on counting from 2000.
  clock.Set(30100, 2000);
  EXPECT_EQ(clock.Position(30200), 2100u);
  clock.Stop();
  clock.Run(40000);
  EXPECT_EQ(clock.Position(40000), 0u);
}

}  // namespace
}  // namespace ovix::cantil
