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
constexpr uint64_t kLarge = 1024;  // MiB
constexpr uint64_t kSmall = 10;
constexpr int kRuns = 5;
// Each run is the least of so many downloads, taking turns with the bare one: a download that the
// machine holds up says nothing of the program.
constexpr int kTries = 3;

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

  // The time from `Start` until the renamed file is there.
  double Download(const test::HttpServer& server, const std::string& path,
                  const test::TemporaryFolder& folder) {
    const std::wstring file = folder / base::ToWide(path.substr(1));
    const auto task = client_->CreateTask(server.Url(base::ToWide(path)), folder.path());
    const double milliseconds = Milliseconds([&] {
      task->Start();
      if (!test::WaitUntil([&] { return base::FileExists(file); }, std::chrono::minutes(10)))
        std::printf("The download did not end.\n");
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
    http::Transfer transfer({.url = server.Url("/large.bin")}, nullptr);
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
  server.Route("/large.bin", {.body = block, .repeat = benchmark::kLarge});
  server.Route("/small.bin", {.body = block, .repeat = benchmark::kSmall});
  const test::TemporaryFolder folder;

  benchmark::TurnRuns large;
  double large_peak = 0;
  {
    benchmark::ServiceDownloads service;
    large = benchmark::TakeTurns(
        benchmark::kRuns, benchmark::kTries,
        [&] { return service.Download(server, "/large.bin", folder); },
        [&] { return benchmark::DownloadWithLibcurl(server, folder); });
    large_peak = service.PeakMebibytes();
  }
  double small_peak = 0;
  {
    benchmark::ServiceDownloads service;
    service.Download(server, "/small.bin", folder);
    small_peak = service.PeakMebibytes();
  }
  benchmark::Report(
      "URL task, 1 GiB over loopback (MiB/s)", benchmark::Rates(benchmark::kLarge, large.figures),
      benchmark::Rates(benchmark::kLarge, large.baselines), "MiB/s", benchmark::RatioAtLeast(0.9));
  benchmark::Report("Service's peak memory, 1 GiB against 10 MiB", {large_peak}, {small_peak},
                    "MiB", benchmark::ExcessAtMost(16));
  return 0;
} catch (const std::exception& error) {
  std::printf("The benchmark could not run: %s\n", error.what());
  return 1;
}
