#include "tests/support/online_services.h"

#include <stdexcept>

#include "common/base/ini_file.h"
#include "common/base/module.h"
#include "tests/support/content_server.h"
#include "tests/support/files.h"
#include "tests/support/update_server.h"

namespace ovix::test {

// The media address comes from server_, so server_ must be declared before shape_. The shape comes
// to 3 x 12 = 36 movies with 3 subs each, 108 in all.
OnlineServices::OnlineServices()
    : shape_{.channels = 3,
             .movies_per_channel = 12,
             .subs_per_movie = 3,
             .types = 2,
             .media_address = server_.Url(L"/media"),
             .media_extension = L"avi"} {
  RouteCatalogueUpdate(server_, kPackageId, WholeCataloguePackage(shape_, true));
  RouteContentInfo(server_);
  // The default host has no port, so without this the play urls would not lead to this server.
  music_.set_media_host(server_.host());
  // Every episode is the same film and every song the same tune, with its lyric.
  server_.Route("/media/*", HttpResponse{.body = ReadWholeFile(FixturePath(L"sample_film.avi")),
                                         .ranges = true});
  // The same song answers both paths that CdnUrl and SpeedUrl build, so it plays whichever url is
  // used.
  const HttpResponse song{.body = ReadWholeFile(FixturePath(L"sample_song.mp3")), .ranges = true};
  server_.Route("/cdn/*", song);
  server_.Route("/speed/*", song);
}

void OnlineServices::WriteSettings() const {
  for (const base::Service service :
       {base::Service::kUpdate, base::Service::kMusic, base::Service::kSuggestion,
        base::Service::kMovie, base::Service::kPicture, base::Service::kContentInfo}) {
    SetService(service, server_.host());
  }
  const base::IniFile hubrin(base::ProgramFolder() + L"Hubrin.ini");
  if (!hubrin.SetString(L"data_center_hub", L"hub_host", L"127.0.0.1") ||
      !hubrin.SetString(L"data_center_hub", L"hub_port", std::to_wstring(hub_.port()))) {
    throw std::runtime_error("cannot write Hubrin.ini");
  }
}

// The folder must end in a backslash, since names are appended directly.
void OnlineServices::InstallCatalogue(const std::wstring& vod_folder) const {
  // First, since it makes the folders on the way.
  WriteWholeFile(vod_folder + L"userinfo.dat",
                 std::string("[datalite]\r\nid=") + kPackageId + "\r\n");
  // The package id above and this shape are the ones the constructor used for the update package,
  // so the installed catalogue and the served one agree.
  WriteCatalogue(vod_folder, shape_);
  WriteSampleMusic(vod_folder);
}

}  // namespace ovix::test
