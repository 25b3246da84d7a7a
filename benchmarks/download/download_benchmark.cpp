// A URL task of the download service against libcurl alone, over loopback: the rate from `Start`
// until the renamed file appears, and the service's memory for a large and a small download.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <stdexcept>

#include "benchmarks/measure.h"
#include "common/base/file.h"
#include "common/base/handle.h"
#include "common/base/text.h"
#include "common/base/unique_resource.h"
#include "common/com/apartment.h"
#include "haulder/tests/service_client.h"
#include "platform/http/transfer.h"
#include "tests/support/files.h"
#include "tests/support/http_server.h"
#include "tests/support/process.h"
#include "tests/support/wait.h"

namespace ovix::benchmark {
namespace {

constexpr uint64_t kBlock = 1 << 20;
// MiB. The rate is timed over downloads of 32 MiB; the peak memory is that of a whole GiB.
constexpr uint64_t kTry = 32;
constexpr uint64_t kLarge = 1024;
constexpr uint64_t kSmall = 10;
constexpr int kRuns = 5;
// A download's time varies by about 11 % from one try to the next on either side, with the same
// work and the same calls to Wine's server, and the same whether a try moves 16 MiB, 32 or 256:
// what a try costs is set at its start (where its threads land, how Wine's server answers them)
// more than along its bytes. The least of a few long tries caught a fast try on one side and not on
// the other, and the ratio of runs moved by 0.06 to 0.19. Many tries, taking turns with the bare
// ones and keeping the mean of their middle half, narrow it as far as the machine lets the ratio
// hold still: across all its processors it moved between runs minutes apart, and 240 tries of
// 32 MiB left spreads of 0.015 to 0.074, 2,000 of 16 MiB 0.092. On the five processors where the
// benchmark runs, both sides move alike, and the runs vary no more than the tries do: 240 tries
// left 0.013 to 0.021, and by the tries' own spread one run in two would come out unresolved, with
// 480 one in fifty. The
// service's own start of a task weighs more in a short try, so the ratio reads about 0.05 lower
// than with tries of 256 MiB.
constexpr int kTries = 480;

// A bound on each wait for the folder's change, which the rename ends at once.
constexpr DWORD kLookPeriodMilliseconds = 1000;

base::UniqueHandle OpenService() {
  return test::OpenProcessNamed(L"Haulder.exe", PROCESS_QUERY_INFORMATION | PROCESS_VM_READ);
}

// Downloads through one service process, started for them.
class ServiceDownloads {
 public:
  ServiceDownloads() = default;
  ServiceDownloads(const ServiceDownloads&) = delete;
  ServiceDownloads& operator=(const ServiceDownloads&) = delete;

  ~ServiceDownloads() {
    client_.reset();
    if (!test::WaitUntil([] { return !haulder::test::ServiceRunning(); }))
      std::printf("The service did not end.\n");
  }

  // The time from `Start` until the renamed file is there. The rename is awaited as a change of the
  // folder rather than looked for every few milliseconds, which would add up to a look's period to
  // the service's time and nothing to the bare download's.
  double Download(const test::HttpServer& server, const std::string& path,
                  const test::TemporaryFolder& folder) {
    const std::wstring file = folder / base::ToWide(path.substr(1));
    const auto task = client_->CreateTask(server.Url(base::ToWide(path)), folder.path());
    const HANDLE watch =
        FindFirstChangeNotificationW(folder.path().c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
    if (watch == INVALID_HANDLE_VALUE) throw std::runtime_error("The folder can't be watched.");
    const base::UniqueResource<HANDLE, &FindCloseChangeNotification> change(watch);
    const double milliseconds = Milliseconds([&] {
      task->Start();
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
      while (!base::FileExists(file)) {
        if (std::chrono::steady_clock::now() > deadline) {
          std::printf("The download did not end.\n");
          break;
        }
        // A change that came between the look and the wait leaves the notice set.
        WaitForSingleObject(change.get(), kLookPeriodMilliseconds);
        FindNextChangeNotification(change.get());
      }
    });
    DeleteFileW(file.c_str());
    return milliseconds;
  }

  double PeakMebibytes() const {
    const base::UniqueHandle service = OpenService();
    return service ? PeakMemoryMebibytes(service.get()) : 0;
  }

 private:
  std::optional<haulder::test::Client> client_{std::in_place};
};

double DownloadWithLibcurl(const test::HttpServer& server, const test::TemporaryFolder& folder) {
  const std::wstring path = folder / L"bare.bin";
  const double milliseconds = Milliseconds([&] {
    base::File file = base::File::Create(path);
    http::Transfer transfer({.url = server.Url("/try.bin")}, nullptr);
    transfer.WaitForHead();
    transfer.ReadAll([&](base::ByteSpan bytes) { return file.Write(bytes); });
  });
  DeleteFileW(path.c_str());
  return milliseconds;
}

}  // namespace
}  // namespace ovix::benchmark

int main() try {
  using namespace ovix;
  const com::Apartment apartment;
  test::HttpServer server;
  const std::string block = test::RandomBytes(benchmark::kBlock);
  server.Route("/try.bin", {.body = block, .repeat = benchmark::kTry});
  server.Route("/large.bin", {.body = block, .repeat = benchmark::kLarge});
  server.Route("/small.bin", {.body = block, .repeat = benchmark::kSmall});
  const test::TemporaryFolder folder;

  // The service that has done the many downloads of the rate is the last one that this program
  // starts: started after it had ended, a new service's activation crashed inside Wine's COM in
  // this program once, with an interface pointer that pointed into code.
  double small_peak = 0;
  {
    benchmark::ServiceDownloads service;
    service.Download(server, "/small.bin", folder);
    small_peak = service.PeakMebibytes();
  }
  benchmark::TurnRuns rate;
  double large_peak = 0;
  {
    benchmark::ServiceDownloads service;
    rate = benchmark::TakeTurns(
        benchmark::kRuns, benchmark::kTries,
        [&] { return service.Download(server, "/try.bin", folder); },
        [&] { return benchmark::DownloadWithLibcurl(server, folder); },
        benchmark::Keep::kMiddleMean);
    service.Download(server, "/large.bin", folder);
    large_peak = service.PeakMebibytes();
  }
  benchmark::Report("URL task, 32 MiB a try over loopback (MiB/s)",
                    benchmark::Rates(benchmark::kTry, rate.figures),
                    benchmark::Rates(benchmark::kTry, rate.baselines), "MiB/s",
                    benchmark::RatioAtLeast(0.9));
  benchmark::Report("Service's peak memory, 1 GiB against 10 MiB", {large_peak}, {small_peak},
                    "MiB", benchmark::ExcessAtMost(16));
  return 0;
} catch (const std::exception& error) {
  std::printf("The benchmark could not run: %s\n", error.what());
  return 1;
}
