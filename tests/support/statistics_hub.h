#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/tcp.h"

// The statistics hub of the engine's plug-ins, on the loopback address. Its packet code is its
// own, written from the wire format alone, so it checks the plug-ins rather than repeats them.
namespace ovix::test {

struct HubReport {
  uint32_t version = 0;
  uint32_t sequence = 0;
  uint32_t client_version = 0;
  uint16_t compress = 0;
  uint16_t type = 0;
  std::string peer_id;
  uint32_t product_flag = 0;
  std::string partner_id;
  std::string quillon_version;
  std::string module_name;
  std::string stat_data_name;
  std::string stat_data;
};

// A whole request packet, or nothing when any part of it is wrong.
std::optional<HubReport> DecodeHubReport(std::string_view packet);

// An answer, of type 3036 unless told otherwise, to the request with that version and sequence.
std::string EncodeHubAnswer(uint32_t version, uint32_t sequence, std::string_view result_data,
                            bool compress = false, uint16_t type = 3036);
// The same with a last padding byte of 0, which no receiver may accept.
std::string EncodeCorruptHubAnswer(uint32_t version, uint32_t sequence);

enum class HubReply {
  kAnswer,     // with the result text
  kClose,      // closes the connection instead of answering
  kTruncate,   // sends half an answer and closes
  kCorrupt,    // a whole packet whose padding is broken
  kSilent,     // never answers, and keeps the connection open
  kWrongType,  // a whole answer of the request's own type
};

class StatisticsHub {
 public:
  // Called for each report in order, counted from 0; it may set the result text.
  using Policy =
      std::function<HubReply(const HubReport& report, size_t index, std::string& result)>;

  explicit StatisticsHub(Policy policy);

  uint16_t port() const { return server_.port(); }
  std::vector<HubReport> reports() const;
  size_t connections() const;
  // Reports of one module.
  std::vector<HubReport> reports_of(std::string_view module) const;

 private:
  void Serve(TcpConnection& connection);

  Policy policy_;
  mutable std::mutex lock_;
  std::vector<HubReport> reports_;
  size_t connections_ = 0;
  TcpServer server_;
};

// Runs the plug-in host fixture over the program folder's plug-ins for `milliseconds`, with its
// settings and store in `data_folder`, and answers its exit code: the number of plug-ins started.
std::optional<unsigned long> RunPluginHost(const std::wstring& data_folder, int milliseconds,
                                           bool passive_provider = false);

// Dunmere.ini in `data_folder`: the hub on the loopback address, unless `hub_port` is 0, and any
// further lines.
void WriteEngineSettings(const std::wstring& data_folder, uint16_t hub_port,
                         std::string_view more = {});

}  // namespace ovix::test
