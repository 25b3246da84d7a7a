// Torrent files and ed2k links, as a user or a web page hands them to the download engine. A path
// of a seed that the engine's folder check lets through has only plain levels; a server link
// formats and parses back to itself.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/base/path.h"
#include "platform/dunmere/ed2k_link.h"
#include "platform/dunmere/seed_file.h"

using namespace ovix;

namespace {

void CheckPath(std::string_view path) {
  for (;;) {
    // Windows takes either slash as a separator.
    const size_t end = path.find_first_of("\\/");
    const std::string_view level = path.substr(0, end);
    if (level.empty() || level == "." || level == ".." || level.find(':') != level.npos) {
      std::abort();
    }
    if (end == path.npos) return;
    path.remove_prefix(end + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (const auto seed = dunmere::ParseSeed({data, size})) {
    if (seed->description.files.size() > dunmere::kMostSeedFiles) std::abort();
    for (const dunmere::SeedFileEntry& file : seed->description.files) {
      const std::wstring wide(file.path.begin(), file.path.end());
      if (base::IsPathBelowFolder(wide)) CheckPath(file.path);
    }
  }
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  dunmere::ParseEd2kFileLink(text);
  if (const auto server = dunmere::ParseEd2kServerLink(text)) {
    const auto again = dunmere::ParseEd2kServerLink(dunmere::FormatServerLink(*server));
    if (!again || again->host != server->host || again->port != server->port) std::abort();
  }
  return 0;
}
