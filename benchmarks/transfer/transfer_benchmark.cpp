// Skiffen between two host processes over loopback against a bare request-and-answer loop that
// moves the same file with the same 8 KiB requests, two of them outstanding, and a SHA-1 of each
// block on both sides; and the receiver's peak memory for a large and a small file, the large one
// also onto a disk much slower than the loopback.

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "benchmarks/measure.h"
#include "common/base/file.h"
#include "common/base/hash.h"
#include "common/base/module.h"
#include "plugins/skiffen/block_size.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/tcp.h"
#include "tests/support/wait.h"

namespace ovix::benchmark {
namespace {

constexpr uint64_t kMiB = 1 << 20;
constexpr uint64_t kLarge = 256 * kMiB;
constexpr uint64_t kSmall = 1 * kMiB;
// The file of each timed try. A try's rate is set more by where its threads' hand-overs land than
// by its length: tries of 8, 16 and 256 MiB vary alike, by 8 to 12 % from one to the next, so many
// short tries narrow the ratio where a few long ones don't.
constexpr uint64_t kTimed = 8 * kMiB;
constexpr uint32_t kRequest = 8192;
constexpr int kWindow = 2;
// The slow disk's writes in bytes a second.
constexpr uint64_t kSlowDisk = 8 * kMiB;

std::wstring Quoted(std::wstring text) {
  while (text.ends_with(L'\\')) text.pop_back();
  return L"\"" + text + L"\" ";
}

std::wstring Wide(const std::string& text) {
  return std::wstring(text.begin(), text.end());
}

void MakeFile(const std::wstring& path, uint64_t size) {
  base::File file = base::File::Create(path);
  const std::string chunk = test::RandomBytes(kMiB, 5);
  for (uint64_t written = 0; written < size; written += kMiB) {
    if (!file.Write(base::AsBytes(chunk))) throw std::runtime_error("cannot write the file");
  }
}

struct Run {
  double milliseconds = 0;
  double peak_mebibytes = 0;
};

// One fetch by a fresh receiving process from a fresh offering one, onto a disk that writes
// `write_rate` bytes a second, or as fast as it can when 0.
Run TransferWithSkiffen(const std::wstring& file, uint64_t size, uint64_t write_rate = 0) {
  const test::TemporaryFolder sender;
  const test::TemporaryFolder receiver;
  const std::wstring host = test::FixturePath(L"SkiffenHost.exe");
  const test::Process offer(host, Quoted(base::ProgramFolder()) + Quoted(sender.path()) +
                                      L"offer " + Quoted(file) + L"bob 7");
  if (!test::WaitUntil([&] { return base::FileExists(sender / L"offer.txt"); },
                       std::chrono::minutes(2)))
    throw std::runtime_error("the offer did not start");
  std::istringstream line(test::ReadWholeFile(sender / L"offer.txt"));
  std::string port, tcid, offered;
  line >> port >> tcid >> offered;
  if (offered != std::to_string(size)) throw std::runtime_error("the offer has the wrong size");

  Run run;
  {
    const std::wstring slow = write_rate ? L"slow " + std::to_wstring(write_rate) + L" " : L"";
    const test::Process fetch(host, Quoted(base::ProgramFolder()) + Quoted(receiver.path()) + slow +
                                        L"fetch bob " + Wide(port) + L" " + Wide(tcid) + L" " +
                                        Wide(offered) + L" " + Quoted(receiver / L"copy.bin"));
    if (fetch.WaitForExit(std::chrono::minutes(5)) != 0u)
      throw std::runtime_error("the transfer failed");
  }
  // The receiver times the exchange itself, from its start to the message that ends it, as the
  // bare loop is timed from its connect to its last block: a program's start and end are no part
  // of the rate, and the bare loop has none.
  run.milliseconds = std::stod(test::ReadWholeFile(receiver / L"elapsed.txt"));
  run.peak_mebibytes = std::stod(test::ReadWholeFile(receiver / L"peak.txt")) / kMiB;
  test::WriteWholeFile(sender / L"stop", "");
  offer.WaitForExit();
  return run;
}

// The same exchange with nothing in between: a request is a u64 position and a u32 length, an
// answer its bytes.
double TransferBare(const std::wstring& file, const std::wstring& copy, uint64_t size) {
  // The receiver's block for a file of this size, which both ends hash.
  const uint64_t block = skiffen::calc_block_size(size);
  test::TcpServer server([&](test::TcpConnection& connection) {
    base::File source = base::File::OpenForReading(file);
    std::string data(kRequest, '\0');
    std::string block_data;
    for (;;) {
      const std::string request = connection.ReceiveExactly(12);
      if (request.size() < 12) return;
      uint64_t position = 0;
      uint32_t length = 0;
      std::memcpy(&position, request.data(), 8);
      std::memcpy(&length, request.data() + 8, 4);
      data.resize(length);
      if (!source.ReadAt(position,
                         std::span<uint8_t>(reinterpret_cast<uint8_t*>(data.data()), data.size())))
        return;
      // The sender hashes each block for the receiver's hash query.
      block_data += data;
      if (block_data.size() == block || position + length == size) {
        base::Hash(base::HashAlgorithm::kSha1, base::AsBytes(block_data));
        block_data.clear();
      }
      if (!connection.Send(data)) return;
    }
  });
  return Milliseconds([&] {
    const auto connection = test::TcpConnection::Connect(server.port());
    base::File target = base::File::Create(copy);
    uint64_t asked = 0;
    const auto ask = [&] {
      const uint32_t length = static_cast<uint32_t>(std::min<uint64_t>(kRequest, size - asked));
      char request[12];
      std::memcpy(request, &asked, 8);
      std::memcpy(request + 8, &length, 4);
      connection->Send({request, sizeof request});
      asked += length;
    };
    for (int i = 0; i < kWindow && asked < size; ++i) ask();
    std::string block_data;
    for (uint64_t received = 0; received < size;) {
      const uint32_t length = static_cast<uint32_t>(std::min<uint64_t>(kRequest, size - received));
      const std::string data = connection->ReceiveExactly(length);
      if (data.size() != length || !target.Write(base::AsBytes(data)))
        throw std::runtime_error("the bare transfer failed");
      received += length;
      if (asked < size) ask();
      block_data += data;
      if (block_data.size() == block || received == size) {
        base::Hash(base::HashAlgorithm::kSha1, base::AsBytes(block_data));
        block_data.clear();
      }
    }
  });
}

}  // namespace
}  // namespace ovix::benchmark

int main() try {
  using namespace ovix;
  using namespace ovix::benchmark;
  const test::TemporaryFolder folder;
  const std::wstring large = folder / L"large.bin";
  const std::wstring timed = folder / L"timed.bin";
  const std::wstring small = folder / L"small.bin";
  MakeFile(large, kLarge);
  MakeFile(timed, kTimed);
  MakeFile(small, kSmall);

  // The two take turns, so that a change in the machine's load meets both alike. A Skiffen try and
  // the bare one beside it correlate by only 0.4 to 0.7, so their ratio varies by 8 % from pair to
  // pair. Two tries of 256 MiB a run left spreads of 0.1 to 0.25, so a run takes many short ones.
  // Skiffen's tries move with the machine for tens of seconds at a time (each try's time
  // correlates by 0.7 with the next one's and by 0.4 with the tenth), the bare loop's by half as
  // much, while the pairs' ratios hardly do (0.1): inside a run, the mean of the middle half of
  // each side's tries varied from one 50 pairs to the next by 0.017 and from one 100 to the next
  // by 0.014, the mean of the middle half of the pairs' ratios by 0.013 and 0.011, next to the
  // 0.012 and 0.008 of the pairs' own noise. With each side's own mean, 300 pairs a run left
  // spreads of 0.0157 and 0.0259 over five runs, and 500 left 0.0275.
  constexpr int kRuns = 5;
  constexpr int kTries = 300;
  const TurnRuns runs = TakeTurns(
      kRuns, kTries, [&] { return TransferWithSkiffen(timed, kTimed).milliseconds; },
      [&] { return TransferBare(timed, folder / L"bare.bin", kTimed); }, Keep::kMiddleMeanOfPairs);
  const Run whole = TransferWithSkiffen(large, kLarge);
  const Run little = TransferWithSkiffen(small, kSmall);
  const Run slow = TransferWithSkiffen(large, kLarge, kSlowDisk);
  const double mebibytes = static_cast<double>(kTimed) / kMiB;
  Report("Skiffen, 8 MiB over loopback (MiB/s)", Rates(mebibytes, runs.figures),
         Rates(mebibytes, runs.baselines), "MiB/s", RatioAtLeast(0.9));
  Report("Receiver's peak memory, 256 MiB against 1 MiB", {whole.peak_mebibytes},
         {little.peak_mebibytes}, "MiB", ExcessAtMost(16));
  Report("The same onto a disk that writes 8 MiB/s", {slow.peak_mebibytes}, {little.peak_mebibytes},
         "MiB", ExcessAtMost(16));
  return 0;
} catch (const std::exception& error) {
  std::printf("The benchmark could not run: %s\n", error.what());
  return 1;
}
