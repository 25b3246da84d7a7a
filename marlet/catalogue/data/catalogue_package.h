#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/base/bytes.h"
#include "marlet/catalogue/data/package_records.h"

// The catalogue's update package, its entries named in the catalogue's folder and unpacked there.
namespace ovix::marlet {

struct CataloguePackageEntry {
  std::wstring name;  // relative to the catalogue folder
  base::ByteSpan data;
};

// Every entry of the package, or nothing when the package is not one or any entry is unsafe: a
// length past the end, a name that is empty, absolute, has a drive, a stream, "..", a NUL or
// any level that is not a plain name, or a destination under `folder` longer than a path may be.
// Names are ANSI text in `code_page`.
std::optional<std::vector<CataloguePackageEntry>> ReadCataloguePackage(base::ByteSpan package,
                                                                       const std::wstring& folder,
                                                                       UINT code_page = CP_ACP);

// Unpacks the package file into `folder`, whole or not at all. Every entry is checked, inflated
// beside its destination and read back before the first takes its place; any failure leaves every
// file as it was. An end of the process at any moment leaves each file old or new, and what it
// left beside them goes with the next unpack. Of entries that name one file, the last counts.
bool UnpackCataloguePackage(const std::wstring& package_path, const std::wstring& folder,
                            UINT code_page = CP_ACP);

}  // namespace ovix::marlet
