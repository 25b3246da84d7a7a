#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/dunmere/ed2k_link.h"
#include "platform/dunmere/seed_file.h"

namespace ovix::dunmere {

// A torrent file with its info hash, when every file of it stays below the folder it is saved in.
std::optional<SeedDescription> ReadSeedFile(const std::wstring& path);
// An ed2k file link whose name, in the ANSI code page, is a bare file name.
std::optional<Ed2kFileLink> ReadEd2kLink(std::string_view link);
// A text of a torrent or a link, UTF-8 when it reads as such, in the ANSI code page.
std::string AnsiOf(std::string_view text);

}  // namespace ovix::dunmere
