// The player with every outside server failing in each of the ways a network fails: a local item
// plays, and the player still ends when asked. How fast it ends is the benchmark's to measure.

#include "player/tests/faulty_servers.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "player/tests/running_player.h"
#include "tests/support/files.h"
#include "tests/support/wait.h"

namespace {

using namespace ovix::player::test;

TEST(FaultyServersTest, LocalPlaybackWorksAndThePlayerEnds) {
  for (const Fault fault : kFaults) {
    SCOPED_TRACE(NameOf(fault));
    const FaultyServers servers(fault);
    const Player player(Quoted(ovix::test::FixturePath(L"long_clip.avi")));
    ASSERT_TRUE(player.found());
    // Long enough for each look-up of the start to be under way.
    ovix::test::PumpFor(std::chrono::seconds(2));
    EXPECT_TRUE(ovix::test::WaitUntil([&] { return player.PictureMoves(); }));
    PostMessageW(player.main(), WM_CLOSE, 0, 0);
    EXPECT_EQ(player.process().WaitForExit(), 0u);
    // The servers that accept show that the player did try them.
    if (fault == Fault::kStalled || fault == Fault::kGarbage) {
      EXPECT_GT(servers.connections(), 0);
    }
  }
}

}  // namespace
