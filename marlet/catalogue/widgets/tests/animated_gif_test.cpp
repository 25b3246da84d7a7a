#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ui/geometry.h"
#include "marlet/catalogue/res/resource_ids.h"
#include "marlet/catalogue/widgets/animated_gif_wnd.h"
#include "marlet/catalogue/widgets/gif_blocks.h"
#include "tests/support/pixels.h"
#include "tests/support/wait.h"

namespace ovix::marlet {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

void Word(Bytes& out, int value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

// A 4 × 4 screen with red, green, blue and white, and `frames`: each an image of one colour at
// its place, after a graphic control extension when it has a delay.
struct TestFrame {
  int left, top, width, height, colour;
  int delay = -1;
  int disposal = 0;
};

Bytes MakeGif(const std::vector<TestFrame>& frames, bool comment = false) {
  Bytes gif = {'G', 'I', 'F', '8', '9', 'a'};
  Word(gif, 4);
  Word(gif, 4);
  gif.insert(gif.end(), {0x81, 3, 0});  // a table of 4, background white
  gif.insert(gif.end(), {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255});
  if (comment) gif.insert(gif.end(), {'!', 0xFE, 2, 'h', 'i', 0});
  for (const TestFrame& frame : frames) {
    if (frame.delay >= 0) {
      gif.insert(gif.end(), {'!', 0xF9, 4, static_cast<uint8_t>(frame.disposal << 2)});
      Word(gif, frame.delay);
      gif.insert(gif.end(), {0, 0});
    }
    gif.push_back(',');
    Word(gif, frame.left);
    Word(gif, frame.top);
    Word(gif, frame.width);
    Word(gif, frame.height);
    gif.push_back(0);
    // LZW of 2-bit codes, 3 bits wide: a clear code before every second pixel keeps the width.
    std::vector<int> codes;
    for (int pixel = 0; pixel < frame.width * frame.height; ++pixel) {
      if (pixel % 2 == 0) codes.push_back(4);
      codes.push_back(frame.colour);
    }
    codes.push_back(5);
    Bytes data;
    uint32_t bits = 0;
    int count = 0;
    for (const int code : codes) {
      bits |= static_cast<uint32_t>(code) << count;
      count += 3;
      while (count >= 8) {
        data.push_back(static_cast<uint8_t>(bits));
        bits >>= 8;
        count -= 8;
      }
    }
    if (count > 0) data.push_back(static_cast<uint8_t>(bits));
    gif.push_back(2);
    gif.push_back(static_cast<uint8_t>(data.size()));
    gif.insert(gif.end(), data.begin(), data.end());
    gif.push_back(0);
  }
  gif.push_back(';');
  return gif;
}

const std::vector<TestFrame> kTwoFrames = {{0, 0, 2, 2, 0, 2, 2}, {2, 2, 2, 2, 2, 50, 0}};

TEST(GifBlocksTest, CutsFramesWithTheirPlaceDelayAndDisposal) {
  const Bytes gif = MakeGif(kTwoFrames, true);
  const auto screen = ReadGifScreen(gif);
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->width, 4);
  EXPECT_EQ(screen->global_table_size, 12u);
  EXPECT_EQ(screen->background, RGB(255, 255, 255));
  GifBlocks blocks(gif, *screen);
  EXPECT_EQ(blocks.CountFrames(), 2);
  blocks.Rewind();
  const auto first = blocks.ExtractFrame();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->delay, 2u);
  EXPECT_EQ(first->disposal, 2u);
  const auto second = blocks.ExtractFrame();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->left, 2);
  EXPECT_EQ(second->height, 2);
  EXPECT_EQ(second->delay, 50u);
  EXPECT_EQ(second->gif.back(), ';');
  EXPECT_EQ(Bytes(second->gif.begin(), second->gif.begin() + 25),
            Bytes(gif.begin(), gif.begin() + 25));
  EXPECT_FALSE(blocks.ExtractFrame()) << "the trailer";

  const Bytes still = MakeGif({{0, 0, 4, 4, 1}});
  GifBlocks plain(still, *ReadGifScreen(still));
  plain.Rewind();
  EXPECT_EQ(plain.ExtractFrame()->delay, kNoDelay);
}

TEST(GifBlocksTest, ABlockPastTheEndOrAnUnknownOneEndsTheWalk) {
  const Bytes gif = MakeGif(kTwoFrames);
  for (size_t cut = 26; cut < gif.size() - 1; cut += 3) {
    const Bytes part(gif.begin(), gif.begin() + static_cast<ptrdiff_t>(cut));
    const auto screen = ReadGifScreen(part);
    ASSERT_TRUE(screen);
    GifBlocks blocks(part, *screen);
    EXPECT_LT(blocks.CountFrames(), 2) << cut;
  }
  Bytes unknown = gif;
  unknown[25] = '?';
  GifBlocks blocks(unknown, *ReadGifScreen(unknown));
  EXPECT_EQ(blocks.CountFrames(), 0);
  EXPECT_FALSE(ReadGifScreen(Bytes{'G', 'I', 'F', '8', '9', 'a', 4, 0, 4, 0, 0x87, 0, 0}))
      << "a colour table longer than the file";
  EXPECT_FALSE(ReadGifScreen(Bytes{'B', 'M'}));
}

class AnimatedGifTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(
        frame_.Create({.name = L"TestGifFrame", .background = COLOR_WINDOW},
                      {.bounds = ui::RectAt(200, 200, 100, 100), .style = WS_POPUP | WS_VISIBLE}));
    ASSERT_TRUE(gif_.Create(frame_.window()));
    MoveWindow(gif_.window(), 0, 0, 100, 100, TRUE);
  }
  ui::Window frame_;
  CAnimatedGifWnd gif_;
};

TEST_F(AnimatedGifTest, AStillGifOrAnotherPictureIsDrawnOnceWithoutAThread) {
  ASSERT_TRUE(gif_.LoadFromBytes(MakeGif({{0, 0, 4, 4, 2}})));
  EXPECT_TRUE(gif_.Play());
  EXPECT_FALSE(gif_.playing());
  EXPECT_EQ(gif_.PixelAt(3, 3), kBlue);

  // A bitmap file of 3 × 2 pixels.
  Bytes bmp(54 + 2 * 12, 0);
  bmp[0] = 'B';
  bmp[1] = 'M';
  bmp[2] = static_cast<uint8_t>(bmp.size());
  bmp[10] = 54;
  bmp[14] = 40;
  bmp[18] = 3;
  bmp[22] = 2;
  bmp[26] = 1;
  bmp[28] = 24;
  ASSERT_TRUE(gif_.LoadFromBytes(bmp));
  EXPECT_EQ(gif_.picture_size().cx, 3);
  EXPECT_EQ(gif_.picture_size().cy, 2);
  EXPECT_TRUE(gif_.Play());

  EXPECT_FALSE(gif_.LoadFromBytes(Bytes{'G', 'I', 'F', '8', '9', 'a', 4, 0, 4, 0, 0, 0, 0, ';'}));
  EXPECT_FALSE(gif_.ready());
  EXPECT_FALSE(gif_.Play());
}

TEST_F(AnimatedGifTest, FramesFollowTheirDelaysAndDisposalAndAStopKeepsTheFrame) {
  ASSERT_TRUE(gif_.LoadFromBytes(MakeGif(kTwoFrames)));
  EXPECT_EQ(gif_.frame_count(), 2u);
  EXPECT_FALSE(gif_.Play()) << "the thread plays";
  ASSERT_TRUE(test::WaitUntil([&] { return gif_.PixelAt(0, 0) == kRed; }));
  // After 100 ms the first frame's place takes the background, and the second frame shows.
  ASSERT_TRUE(test::WaitUntil([&] { return gif_.current_frame() == 1; }));
  EXPECT_EQ(gif_.PixelAt(0, 0), GetSysColor(COLOR_BTNFACE));
  ASSERT_TRUE(test::WaitUntil([&] { return gif_.PixelAt(3, 3) == kBlue; }));
  gif_.StopAnimation();
  EXPECT_FALSE(gif_.playing());
  EXPECT_EQ(gif_.current_frame(), 1u);
  test::PumpFor(100ms);
  EXPECT_FALSE(gif_.Play());
  ASSERT_TRUE(test::WaitUntil([&] { return gif_.playing(); }));
  // It goes round: the first frame again after 500 ms.
  ASSERT_TRUE(test::WaitUntil([&] { return gif_.current_frame() == 0; }));
  gif_.Clear();
  EXPECT_EQ(gif_.frame_count(), 0u);
}

TEST_F(AnimatedGifTest, TheSuitesAnimationsPlay) {
  MoveWindow(frame_.window(), 200, 200, 300, 120, TRUE);
  MoveWindow(gif_.window(), 0, 0, 150, 120, TRUE);
  CAnimatedGifWnd searching;
  ASSERT_TRUE(searching.Create(frame_.window()));
  MoveWindow(searching.window(), 150, 0, 150, 120, TRUE);
  ASSERT_TRUE(gif_.LoadFromResource(MAKEINTRESOURCEW(IDR_LOADING_GIF), L"GIF"));
  ASSERT_TRUE(searching.LoadFromResource(MAKEINTRESOURCEW(IDR_SEARCHING_GIF), L"GIF"));
  EXPECT_EQ(gif_.frame_count(), 24u);
  EXPECT_EQ(gif_.picture_size().cx, 128);
  EXPECT_EQ(searching.frame_count(), 16u);
  gif_.Play();
  searching.Play();
  ASSERT_TRUE(test::WaitUntil([&] { return gif_.current_frame() > 3; }));
  test::SaveScreenshot(L"animations");
  EXPECT_FALSE(gif_.LoadFromResource(L"NONE", L"GIF"));
}

}  // namespace
}  // namespace ovix::marlet
