/*
 * Plays a sound file and then a clip through one hosted player, expecting both to reach their end
 * with no codec or play error. OpenAndWait clears the recorder, so the counts cover the current
 * file alone.
 */
#include <gtest/gtest.h>

#include "platform/tembrox/tests/player_control.h"
#include "tests/support/files.h"
#include "tests/support/wait.h"

namespace ovix::tembrox::test {
namespace {

// This program runs without a sound device.
TEST(TembroxSilentTest, PlaysWithoutASoundDeviceAndMissesNoCodec) {
  HostedPlayer player;
  for (const wchar_t* file : {L"tone.wav", L"clip.avi"}) {
    ASSERT_TRUE(player.OpenAndWait(ovix::test::FixturePath(file)));
    EXPECT_EQ(player.events().Count(kMissCodec), 0);
    EXPECT_EQ(player.events().Count(kPlayError), 0);
    EXPECT_TRUE(ovix::test::WaitUntil([&] { return player.Call(&IOvix::IsEnded) == 1; }));
  }
}

}  // namespace
}  // namespace ovix::tembrox::test
