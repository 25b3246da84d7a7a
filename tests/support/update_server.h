#pragma once

#include <string>
#include <string_view>

#include "tests/support/catalogue.h"
#include "tests/support/http_server.h"

// The update server of the video catalogue: its list names a package, which it serves.
namespace ovix::test {

// A package of the whole catalogue `WriteCatalogue` writes for `shape`; with `with_music`, also the
// charts and stations of `WriteSampleMusic`.
std::string WholeCataloguePackage(const CatalogueShape& shape, bool with_music = false);

// Charts of every kind and a few stations, for a catalogue folder.
void WriteSampleMusic(const std::wstring& folder);

// Routes the update list, which names the package `id`, and the package itself on `server`.
void RouteCatalogueUpdate(HttpServer& server, std::string_view id, std::string package);

}  // namespace ovix::test
