// How the HTTP getter's text fetch scales: a text four times as large may take at most five times
// as long, so collecting the body stays linear.

#include <cstdio>
#include <string>

#include "benchmarks/measure.h"
#include "marlet/core/http_get.h"
#include "marlet/core/net_session.h"
#include "marlet/core/tests/result_window.h"
#include "tests/support/http_server.h"
#include "tests/support/wait.h"

namespace ovix {
namespace {

constexpr int kRuns = 5;
constexpr int kTries = 10;
constexpr int kUtf8Text = 1000;

// The count of results is read before the request is posted, so even an answer that comes at once
// counts as new. `answer` stands outside the timed work and outlives the wait.
double FetchMilliseconds(marlet::HttpGet& getter, marlet::ResultWindow& window,
                         const std::wstring& url) {
  std::wstring answer;
  return benchmark::Milliseconds([&] {
    const size_t before = window.results.size();
    getter.SetRequest(url, &answer);
    getter.PostRequest(kUtf8Text, 0);
    // A fetch that never answers ends the program, so no time of a failed wait enters the figures.
    if (!test::WaitUntil([&] { return window.results.size() > before; })) std::abort();
  });
}

}  // namespace
}  // namespace ovix

int main() {
  using namespace ovix;
  test::HttpServer server;
  std::string line = "0123456789 abcdefghijklmnopqrstuvwxyz 中文\n";
  std::string eight;
  while (eight.size() < (8u << 20)) eight += line;
  // The line is 45 bytes in UTF-8, so the loop overshoots 8 MiB. The cut leaves 23 bytes of the
  // last line, all ASCII, and splits no character.
  eight.resize(8u << 20);
  server.Route("/8", {.body = eight});
  server.Route("/32", {.body = eight + eight + eight + eight});

  marlet::HttpGet getter;
  if (!getter.Start()) {
    std::fprintf(stderr, "The network library is missing.\n");
    return 1;
  }
  marlet::ResultWindow window(getter);
  // Linear work gives a ratio near 4; work growing with the square of the length would give about
  // 16.
  const benchmark::TurnRuns runs = benchmark::TakeTurns(
      kRuns, kTries, [&] { return FetchMilliseconds(getter, window, server.Url(L"/32")); },
      [&] { return FetchMilliseconds(getter, window, server.Url(L"/8")); });
  benchmark::Report("fetching a 32 MiB text against 8 MiB", runs.figures, runs.baselines, "ms",
                    benchmark::RatioAtMost(5));
  return 0;
}
