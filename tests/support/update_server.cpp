#include "tests/support/update_server.h"

#include "common/base/format.h"
#include "tests/support/files.h"

namespace ovix::test {
namespace {

// The chart numbers of topmusic.dat: new songs, popular, MTV.
constexpr ChartShape kSampleCharts[] = {{9, 45}, {10, 60}, {55, 8}};

}  // namespace

void WriteSampleMusic(const std::wstring& folder) {
  WriteTopMusic(folder, {std::begin(kSampleCharts), std::end(kSampleCharts)});
  WriteRadioList(folder, 8, {});
}

std::string WholeCataloguePackage(const CatalogueShape& shape, bool with_music) {
  const TemporaryFolder built;
  WriteCatalogue(built.path(), shape);
  std::vector<std::wstring> names{L"pubinfo.dat"};
  for (int c = 0; c < shape.channels; ++c) {
    names.push_back(base::Format(L"%d.dat", shape.first_channel + c));
  }
  if (with_music) {
    WriteSampleMusic(built.path());
    names.insert(names.end(), {L"topmusic.dat", L"radioinfo.dat"});
  }
  std::vector<PackageEntry> entries;
  for (const std::wstring& name : names) {
    entries.push_back({std::string(name.begin(), name.end()), ReadWholeFile(built / name)});
  }
  return CataloguePackage(entries);
}

void RouteCatalogueUpdate(HttpServer& server, std::string_view id, std::string package) {
  server.Route("/ovix/release/ovixupdate.ini",
               {.body = "[vod]\r\nurl=\r\nid=" + std::string(id) + "\r\n[music]\r\nurl=\r\n"});
  server.Route("/ovix/release/datalite_z.dat", {.body = std::move(package)});
}

}  // namespace ovix::test
