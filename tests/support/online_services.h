#pragma once

#include <string>

#include "tests/support/catalogue.h"
#include "tests/support/http_server.h"
#include "tests/support/music_service.h"
#include "tests/support/tcp.h"

// Every outside server of the player on the loopback address, with generated content behind them:
// the update server and its catalogue package, the music and suggestion services, the content
// server's lyrics, the media that catalogue items and songs lead to, and the data center's hub.
namespace ovix::test {

class OnlineServices {
 public:
  // The package that the update list names.
  static constexpr char kPackageId[] = "2026A";

  OnlineServices();

  // Services.ini and Hubrin.ini beside the running program name these servers.
  void WriteSettings() const;
  // Puts the package's catalogue, charts and stations in place at once, as if the update had run.
  void InstallCatalogue(const std::wstring& vod_folder) const;

  const CatalogueShape& shape() const { return shape_; }
  HttpServer& server() { return server_; }
  const RecordingServer& hub() const { return hub_; }

 private:
  HttpServer server_;
  MusicService music_{server_};
  RecordingServer hub_;
  CatalogueShape shape_;
};

}  // namespace ovix::test
