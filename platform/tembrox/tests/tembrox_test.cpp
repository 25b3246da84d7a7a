/*
 * Drives a hosted control through opening, playing, pausing, seeking, failing and stopping, and
 * judges it by the events recorded, the values its getters return, the pixels captured from the
 * host window and the sound it makes. Each test builds its own HostedPlayer, and all but the
 * early-close test open through OpenAndWait, which empties the recorder, so event counts start
 * from the latest open. Playback runs on while the test does, so states that take time are polled
 * with WaitUntil, and PumpFor lets time pass where nothing should happen.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "common/base/file.h"
#include "platform/tembrox/tests/player_control.h"
#include "tests/support/files.h"
#include "tests/support/http_server.h"
#include "tests/support/pixels.h"
#include "tests/support/sound.h"
#include "tests/support/wait.h"

namespace ovix::tembrox::test {
namespace {

using ovix::test::Capture;
using ovix::test::FixturePath;
using ovix::test::PumpFor;
using ovix::test::WaitUntil;

using ovix::test::RecordedSound;
using ovix::test::Sound;

TEST(TembroxTest, PlaysPictureAndSoundToTheEndAndStaysRunning) {
  HostedPlayer player;
  ASSERT_TRUE(player.OpenAndWait(FixturePath(L"clip.avi")));
  // Open has to return before its first event arrives; a caller would otherwise hear of an item
  // whose Open it is still inside.
  EXPECT_FALSE(player.events().heard_inside_call);
  ASSERT_EQ(player.events().Count(kMediaOpened), 1);
  // The 1 matches the id that HostedPlayer gives to SetPlayerId. It leads the argument list, which
  // is why later tests find an event's own value at index 1.
  EXPECT_EQ(player.events().Last(kMediaOpened)->arguments, std::vector<LONG>{1});
  EXPECT_NEAR(player.Call(&IOvix::GetDuration), 40, 1);
  EXPECT_EQ(player.Call(&IOvix::GetVideoWidth), 160);
  EXPECT_EQ(player.Call(&IOvix::GetVideoHeight), 120);
  EXPECT_EQ(player.Call(&IOvix::IsSeekable), 1);
  ASSERT_TRUE(WaitUntil([&] { return player.events().Count(kPlayStarted) == 1; }));
  EXPECT_EQ(player.Call(&IOvix::IsRunning), 1);

  // The picture moves, fitted to the 400×300 window at its own 4:3.
  const auto first = Capture(player.host());
  // One differing capture is enough to show movement; a frozen first frame would match until the
  // wait gives up.
  EXPECT_TRUE(WaitUntil([&] { return !(Capture(player.host()) == first); }));

  ASSERT_TRUE(WaitUntil([&] { return player.Call(&IOvix::IsEnded) == 1; }));
  EXPECT_EQ(player.Call(&IOvix::IsRunning), 1);
  EXPECT_EQ(player.events().Count(kPlayError), 0);
  const Sound sound = RecordedSound();
  EXPECT_GT(sound.rms, 500);
  // The fixture's tone is 440 Hz: two crossings of zero a period.
  EXPECT_NEAR(sound.crossings_per_second, 880, 200) << "rms " << sound.rms;
}

// The picture's window inside the control's, in the host's coordinates.
RECT PictureArea(HWND host) {
  // Goes down two levels, from the host to its topmost child and from there to that window's own
  // topmost child. When either is absent the result is an empty rectangle, which matches none of
  // the expected areas.
  const HWND view = GetWindow(host, GW_CHILD);
  const HWND picture = view ? GetWindow(view, GW_CHILD) : nullptr;
  RECT area{};
  if (!picture) return area;
  GetWindowRect(picture, &area);
  // The rectangle is converted as two corner points; the null source window stands for screen
  // coordinates, which is what GetWindowRect returns.
  MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&area), 2);
  return area;
}

TEST(TembroxTest, ThePictureKeepsItsAspectAndFollowsTheWindow) {
  HostedPlayer player;
  ASSERT_TRUE(player.OpenAndWait(FixturePath(L"clip.avi")));
  struct Case {
    int width;
    int height;
    RECT picture;
  };
  // The clip is 160×120, so 4:3. At 400×150 the height limits it: 150 × 4 / 3 = 200 wide, and the
  // 200 left over is split into 100 on each side, giving 100 to 300. At 200×300 the width limits
  // it: 200 × 3 / 4 = 150 high, with 75 above and below.
  const Case cases[] = {
      {400, 300, {0, 0, 400, 300}},
      {400, 150, {100, 0, 300, 150}},
      {200, 300, {0, 75, 200, 225}},
  };
  for (const Case& c : cases) {
    SetWindowPos(player.host(), nullptr, 0, 0, c.width, c.height, SWP_NOMOVE | SWP_NOZORDER);
    // Read straight after the resize with no wait, so the control must have moved its picture by
    // the time SetWindowPos returns.
    const RECT area = PictureArea(player.host());
    EXPECT_EQ(area.left, c.picture.left);
    EXPECT_EQ(area.top, c.picture.top);
    EXPECT_EQ(area.right, c.picture.right);
    EXPECT_EQ(area.bottom, c.picture.bottom);
  }
}

TEST(TembroxTest, PausesSeeksAndPlaysOn) {
  HostedPlayer player;
  ASSERT_TRUE(player.OpenAndWait(FixturePath(L"clip.avi")));
  ASSERT_TRUE(WaitUntil([&] { return player.Call(&IOvix::GetPosition) >= 5; }));

  player->Pause(0);
  const LONG paused_at = player.Call(&IOvix::GetPosition);
  PumpFor(std::chrono::milliseconds(600));
  EXPECT_LE(player.Call(&IOvix::GetPosition) - paused_at, 1);

  // A paused item moves and stays paused, with the picture of its new place.
  const auto before_seek = Capture(player.host());
  player->SetPosition(30);
  EXPECT_GE(player.Call(&IOvix::GetPosition), 29);
  // Wait for the new picture before taking the reference capture below; otherwise a late redraw
  // from the seek would look like playback.
  EXPECT_TRUE(WaitUntil([&] { return !(Capture(player.host()) == before_seek); }));
  const auto after_seek = Capture(player.host());
  // Long enough for an item that resumed by mistake to betray itself by its position or by a
  // changed picture.
  PumpFor(std::chrono::milliseconds(1500));
  EXPECT_LE(player.Call(&IOvix::GetPosition), 31);
  EXPECT_TRUE(Capture(player.host()) == after_seek);
  EXPECT_EQ(player.Call(&IOvix::IsEnded), 0);

  player->Play();
  EXPECT_TRUE(WaitUntil([&] { return player.Call(&IOvix::IsEnded) == 1; }));

  // Play after the end starts over.
  player->Play();
  EXPECT_TRUE(WaitUntil([&] { return player.Call(&IOvix::IsEnded) == 0; }));
  // A position under 30 tells a fresh start from one that resumes at the earlier seek or at the
  // end near 40.
  EXPECT_LT(player.Call(&IOvix::GetPosition), 30);
  player->SetVolume(0);
  player->Stop();
  EXPECT_EQ(player.Call(&IOvix::IsRunning), 0);
  // Stop lets go of the item, so its length reads 0 where it was about 40 before.
  EXPECT_EQ(player.Call(&IOvix::GetDuration), 0);
}

// Whether a colour near `colour` covers most of the picture: a decoded picture is never exact.
bool Mostly(const ovix::test::Pixels& pixels, COLORREF colour) {
  int alike = 0;
  for (int y = 0; y < pixels.height(); ++y) {
    for (int x = 0; x < pixels.width(); ++x) {
      const COLORREF pixel = pixels.At(x, y);
      // A pixel counts only when all three channels differ by less than 40. Against pure blue,
      // (20, 10, 230) differs by 20, 10 and 25 and counts; (40, 0, 255) does not.
      alike += std::abs(GetRValue(pixel) - GetRValue(colour)) < 40 &&
               std::abs(GetGValue(pixel) - GetGValue(colour)) < 40 &&
               std::abs(GetBValue(pixel) - GetBValue(colour)) < 40;
    }
  }
  // Needs strictly more than half without dividing: a 400×300 capture takes 60,001 pixels, and an
  // empty one gives 0 > 0, which is false.
  return alike * 2 > pixels.width() * pixels.height();
}

// A transport stream plays through the program stream that the control rewrites it into: its
// length, its picture and a move while paused.
TEST(TembroxTest, PlaysATransportStreamAndMovesInItWhilePaused) {
  constexpr COLORREF kBlue = RGB(0, 0, 255);
  constexpr COLORREF kRed = RGB(255, 0, 0);
  // The program stream that the item plays, in the temporary folder for as long as it plays.
  const auto rewritten = [] {
    // Counts whatever matches in the shared temporary folder, so the expected 1 while playing and
    // 0 after Stop hold only if no such file was there beforehand.
    return ovix::base::ListFolder(ovix::base::TemporaryFolder(), L"ovx*.tmp").size();
  };
  HostedPlayer player;
  ASSERT_TRUE(player.OpenAndWait(FixturePath(L"transport.ts")));
  ASSERT_EQ(player.events().Count(kMediaOpened), 1);
  EXPECT_EQ(rewritten(), 1u);
  EXPECT_NEAR(player.Call(&IOvix::GetDuration), 80, 5);
  EXPECT_EQ(player.Call(&IOvix::GetVideoWidth), 160);
  EXPECT_EQ(player.Call(&IOvix::IsSeekable), 1);
  // The fixture is blue near its start and red around 60, so the colour tells which place the
  // picture on screen comes from.
  ASSERT_TRUE(WaitUntil([&] { return Mostly(Capture(player.host()), kBlue); }));
  ASSERT_TRUE(WaitUntil([&] { return player.Call(&IOvix::GetPosition) >= 5; }));

  player->Pause(0);
  player->SetPosition(60);
  EXPECT_GE(player.Call(&IOvix::GetPosition), 58);
  EXPECT_TRUE(WaitUntil([&] { return Mostly(Capture(player.host()), kRed); }));
  // The place actually reached is the baseline, since the seek may land a little off 60.
  const LONG moved_to = player.Call(&IOvix::GetPosition);
  PumpFor(std::chrono::milliseconds(1500));
  EXPECT_LE(player.Call(&IOvix::GetPosition), moved_to + 1);

  // Its 440 Hz tone plays on from there: a sine crosses zero twice a period.
  player->Play();
  // Declared outside the wait so that the failure message can print the last measurement taken.
  Sound sound;
  EXPECT_TRUE(WaitUntil([&] {
    sound = ovix::test::RecentSound(std::chrono::seconds(1));
    return sound.rms > 500 && std::abs(sound.crossings_per_second - 880) < 200;
  })) << "rms "
      << sound.rms << ", crossings " << sound.crossings_per_second;
  EXPECT_TRUE(WaitUntil([&] { return player.Call(&IOvix::IsEnded) == 1; }));
  EXPECT_EQ(player.events().Count(kPlayError), 0);
  player->Stop();
  EXPECT_EQ(rewritten(), 0u);
}

// One control serves item after item: each starts at its beginning, shows its own picture or
// none, and reports its own end, whatever the one before it left behind.
TEST(TembroxTest, EachItemStartsAfreshAfterTheOneBefore) {
  HostedPlayer player;
  ASSERT_TRUE(player.OpenAndWait(FixturePath(L"clip.avi")));
  ASSERT_TRUE(WaitUntil([&] { return player.events().Count(kPlayStarted) == 1; }));
  // Leaves a moved position and a reached end behind, the state that must not leak into the items
  // below.
  player->SetPosition(30);
  ASSERT_TRUE(WaitUntil([&] { return player.Call(&IOvix::IsEnded) == 1; }));

  struct Item {
    const wchar_t* name;
    LONG duration;
    LONG width;
  };
  // The sound file has no picture, hence width 0; the clip after it must bring the picture back.
  for (const Item& item : {Item{L"tone.wav", 10, 0}, Item{L"clip.avi", 40, 160}}) {
    SCOPED_TRACE(testing::Message() << item.name);
    ASSERT_TRUE(player.OpenAndWait(FixturePath(item.name)));
    ASSERT_EQ(player.events().Count(kMediaOpened), 1);
    EXPECT_NEAR(player.Call(&IOvix::GetDuration), item.duration, 1);
    EXPECT_EQ(player.Call(&IOvix::GetVideoWidth), item.width);
    ASSERT_TRUE(WaitUntil([&] { return player.events().Count(kPlayStarted) == 1; }));
    // A position left over from the clip, 30 or more, would fail here.
    EXPECT_LT(player.Call(&IOvix::GetPosition), 10);
    EXPECT_EQ(player.Call(&IOvix::IsEnded), 0);
    if (item.width) {
      const auto first = Capture(player.host());
      EXPECT_TRUE(WaitUntil([&] { return !(Capture(player.host()) == first); }));
    }
    EXPECT_TRUE(WaitUntil([&] { return player.Call(&IOvix::IsEnded) == 1; }));
    EXPECT_EQ(player.events().Count(kPlayError), 0);
  }
}

TEST(TembroxTest, ReportsEachFailureWithItsReason) {
  ovix::test::TemporaryFolder folder;
  ovix::test::WriteWholeFile(folder / L"garbage.avi", ovix::test::RandomBytes(64 * 1024));
  ovix::test::WriteWholeFile(folder / L"empty.avi", "");
  // A RealMedia header and nothing whole after it.
  ovix::test::WriteWholeFile(folder / L"damaged.avi", ".RMF" + ovix::test::RandomBytes(4096));
  struct Case {
    std::wstring url;
    DISPID event;
    LONG error;
    LONG codec_kind;
  };
  // The content decides, not the name: damaged.avi carries the RealMedia signature and is reported
  // with codec kind 3, as real_video.rm is in the next test. The kind is compared only for
  // kMissCodec rows, so the 0 elsewhere is filler. Port 1 on the loopback address is expected to
  // have no listener, so both network rows fail to connect.
  const Case cases[] = {
      {folder / L"missing.avi", kPlayError, 2, 0},
      {folder / L"garbage.avi", kPlayError, 3, 0},
      {folder / L"empty.avi", kPlayError, 3, 0},
      {folder / L"damaged.avi", kMissCodec, 7, 3},
      {L"http://127.0.0.1:1/film.avi", kPlayError, 8, 0},
      {L"mms://127.0.0.1:1/film", kPlayError, 8, 0},
      {FixturePath(L"unknown_codec.avi"), kMissCodec, 7, 2},
  };
  // One player takes all the cases in turn, so each failure must also leave it able to open the
  // next item.
  HostedPlayer player;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.url.begin(), c.url.end()));
    ASSERT_TRUE(player.OpenAndWait(c.url));
    EXPECT_FALSE(player.events().heard_inside_call);
    ASSERT_EQ(player.events().Count(c.event), 1);
    if (c.event == kMissCodec) {
      EXPECT_EQ(player.events().Last(kMissCodec)->arguments[1], c.codec_kind);
    }
    EXPECT_EQ(player.events().Count(kMediaOpened), 0);
    EXPECT_EQ(player.Call(&IOvix2::GetLastError), c.error);
    EXPECT_EQ(player.Call(&IOvix::IsRunning), 0);
  }
  // A good file plays after the failures.
  ASSERT_TRUE(player.OpenAndWait(FixturePath(L"tone.wav")));
  EXPECT_EQ(player.events().Count(kMediaOpened), 1);
  // The last failing case left error 7, so a 0 here shows that a good open resets it.
  EXPECT_EQ(player.Call(&IOvix2::GetLastError), 0);
}

// RealMedia, whose graph this system's parser never starts, and a transport stream in which no
// program can be found end at once asking for their family's codec; the control is free for the
// next item.
TEST(TembroxTest, WhatCannotBeDecodedEndsAskingForItsFamilysCodec) {
  ovix::test::TemporaryFolder folder;
  // Packets of noise with no program table among them.
  std::string noise = ovix::test::RandomBytes(2000 * 188);
  // Each 188-byte packet gets the sync byte 0x47, and the 0x01 after it fixes the upper bits of
  // the packet id. With a random third byte of 0x23 the id is 0x123; it can never be 0, the id
  // that carries the program table.
  for (size_t at = 0; at < noise.size(); at += 188) {
    noise[at] = 0x47;
    noise[at + 1] = 0x01;
  }
  ovix::test::WriteWholeFile(folder / L"damaged.ts", noise);
  struct Case {
    std::wstring path;
    LONG codec_kind;
  };
  const Case cases[] = {{FixturePath(L"real_video.rm"), 3}, {folder / L"damaged.ts", 2}};
  HostedPlayer player;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.path.begin(), c.path.end()));
    ASSERT_TRUE(player.OpenAndWait(c.path));
    // OpenAndWait also returns on kMediaOpened or kPlayError, so the codec event gets a wait of
    // its own.
    ASSERT_TRUE(WaitUntil([&] { return player.events().Count(kMissCodec) == 1; }));
    EXPECT_EQ(player.events().Last(kMissCodec)->arguments[1], c.codec_kind);
    EXPECT_EQ(player.Call(&IOvix2::GetLastError), 7);
    EXPECT_EQ(player.Call(&IOvix::IsRunning), 0);
    player->Stop();
  }
  ASSERT_TRUE(player.OpenAndWait(FixturePath(L"clip.avi")));
  ASSERT_TRUE(WaitUntil([&] { return player.events().Count(kPlayStarted) == 1; }));
  const auto first = Capture(player.host());
  EXPECT_TRUE(WaitUntil([&] { return !(Capture(player.host()) == first); }));
}

TEST(TembroxTest, AnOpenThatIsClosedEarlyFiresNothing) {
  HostedPlayer player;
  // Calls Open directly, because OpenAndWait would pump messages until an event came, and this
  // test needs Stop to run first.
  const BSTR url = SysAllocString(FixturePath(L"clip.avi").c_str());
  LONG accepted = 0;
  player->Open(url, 1, 0, &accepted);
  SysFreeString(url);
  ASSERT_EQ(accepted, 1);
  player->Stop();
  // Gives a late event time to be delivered, so that the empty list means something.
  PumpFor(std::chrono::seconds(2));
  EXPECT_TRUE(player.events().events.empty());
  // Starting at -1 proves that the later 0 was written by the call.
  LONG duration = -1;
  EXPECT_EQ(player->GetDuration(nullptr), E_POINTER);
  player->GetDuration(&duration);
  EXPECT_EQ(duration, 0);
}

TEST(TembroxTest, DrawsItsOwnLoadingAnimationAndForwardsInput) {
  HostedPlayer player;
  ASSERT_TRUE(player.OpenAndWait(L"C:\\Ovix\\Skin\\Loading.swf"));
  const auto first = Capture(player.host());
  EXPECT_TRUE(WaitUntil([&] { return !(Capture(player.host()) == first); }));

  HWND view = GetWindow(player.host(), GW_CHILD);
  ASSERT_TRUE(view);
  SendMessageW(view, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(10, 20));
  // SendMessageW returns only after the view has handled the click, so the event is checked with
  // no wait. Its arguments are the player id, the message, wParam and lParam; MAKELPARAM(10, 20)
  // is 20 × 65536 + 10 = 1310730.
  ASSERT_EQ(player.events().Count(kPlayerMessage), 1);
  EXPECT_EQ(player.events().Last(kPlayerMessage)->arguments,
            (std::vector<LONG>{1, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(10, 20)}));
}

// Keeps the order in which the reports were heard, so front is the earliest since the last open
// and back the latest.
std::vector<LONG> BufferingReports(const EventRecorder& events) {
  std::vector<LONG> percents;
  for (const HeardEvent& event : events.events) {
    if (event.id == kBuffering) percents.push_back(event.arguments[1]);
  }
  return percents;
}

TEST(TembroxTest, PlaysFromASlowServerBeforeTheDownloadEndsAndSeeksByRange) {
  ovix::test::HttpServer server;
  server.Route("/film.avi", {.body = ovix::test::ReadWholeFile(FixturePath(L"clip.avi")),
                             .ranges = true,
                             .bytes_per_second = 700'000});
  HostedPlayer player;
  ASSERT_TRUE(player.OpenAndWait(server.Url(L"/film.avi")));
  ASSERT_EQ(player.events().Count(kMediaOpened), 1);
  EXPECT_NEAR(player.Call(&IOvix::GetDuration), 40, 1);
  ASSERT_TRUE(WaitUntil([&] { return player.events().Count(kPlayStarted) == 1; }));
  const std::vector<LONG> early = BufferingReports(player.events());
  ASSERT_FALSE(early.empty());
  EXPECT_LT(early.front(), 100);
  // A buffered position short of the clip's 40 shows that playback began while the download was
  // still going on.
  EXPECT_LT(player.Call(&IOvix2::GetBufferedPosition), 40);

  player->SetPosition(30);
  // Reaching 31 means that playing went on beyond the place sought, not just that the position was
  // set.
  EXPECT_TRUE(WaitUntil([&] { return player.Call(&IOvix::GetPosition) >= 31; }));
  bool ranged = false;
  for (const auto& request : server.requests())
    ranged = ranged || request.Header("range").starts_with("bytes=");
  EXPECT_TRUE(ranged);
  EXPECT_TRUE(WaitUntil([&] { return player.Call(&IOvix::IsEnded) == 1; }));
  EXPECT_EQ(player.events().Count(kPlayError), 0);
}

TEST(TembroxTest, PlaysAnEndlessRadioStream) {
  ovix::test::HttpServer server;
  // The short tone is sent 100,000 times over at a limited rate and its end is marked only by
  // closing the connection, so the test finishes long before the body does.
  server.Route("/radio.mp3", {.body = ovix::test::ReadWholeFile(FixturePath(L"tone.mp3")),
                              .framing = ovix::test::HttpResponse::Framing::kUntilClose,
                              .repeat = 100'000,
                              .bytes_per_second = 32'000});
  HostedPlayer player;
  ASSERT_TRUE(player.OpenAndWait(server.Url(L"/radio.mp3")));
  ASSERT_EQ(player.events().Count(kMediaOpened), 1);
  ASSERT_TRUE(WaitUntil([&] { return player.events().Count(kPlayStarted) == 1; }));
  EXPECT_TRUE(WaitUntil([&] { return player.Call(&IOvix::GetPosition) >= 20; }));
  EXPECT_EQ(player.Call(&IOvix::IsEnded), 0);
  EXPECT_EQ(player.Call(&IOvix::IsSeekable), 0);
  const std::vector<LONG> reports = BufferingReports(player.events());
  EXPECT_EQ(reports.back(), 100);
  player->Stop();
  EXPECT_EQ(player.Call(&IOvix::IsRunning), 0);
}

}  // namespace
}  // namespace ovix::tembrox::test
