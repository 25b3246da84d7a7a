// How long the player takes to end when every outside server fails, from the close of its window
// to the end of its process, playing a local item meanwhile.

#include <windows.h>

#include <cstdio>
#include <string>

#include "benchmarks/measure.h"
#include "player/tests/faulty_servers.h"
#include "player/tests/running_player.h"
#include "tests/support/files.h"

namespace ovix {
namespace {

constexpr int kRuns = 3;
constexpr double kBoundMilliseconds = 5000;

double ExitMilliseconds() {
  const player::test::Player player(player::test::Quoted(test::FixturePath(L"long_clip.avi")));
  if (!player.found()) {
    fputs("The player did not start.\n", stderr);
    std::exit(1);
  }
  // The look-ups of the start are under way.
  test::PumpFor(std::chrono::seconds(2));
  const DWORD closed = GetTickCount();
  PostMessageW(player.main(), WM_CLOSE, 0, 0);
  if (!player.process().WaitForExit(std::chrono::seconds(60))) {
    fputs("The player did not end.\n", stderr);
    std::exit(1);
  }
  return GetTickCount() - closed;
}

}  // namespace
}  // namespace ovix

int main() {
  using namespace ovix;
  for (const player::test::Fault fault : player::test::kFaults) {
    const player::test::FaultyServers servers(fault);
    const std::string what = std::string("exit with every server ") + NameOf(fault);
    benchmark::Report(what.c_str(), benchmark::Repeat(kRuns, ExitMilliseconds), {}, "ms",
                      benchmark::AtMost(kBoundMilliseconds));
  }
  return 0;
}
