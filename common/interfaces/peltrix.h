#pragma once

#include <windows.h>

// The media probe, Peltrix.dll: one export that describes a media file.
namespace ovix::peltrix {

inline constexpr char kLibraryName[] = "Peltrix.dll";
inline constexpr char kProbeExport[] = "Peltrix";

// Takes a path in the system ANSI code page. Answers null for a file that it cannot read or that is
// damaged, else global memory that is now the caller's, holding a report as terminated text in the
// same code page: sections that each start with their name on a line of its own, then lines of
// "Key: value", every line ending in "\r\n" and the sections apart by an empty line. The section
// "General" holds "Format" and, when the file names them, "Title" and "Performer".
using ProbeFunction = HGLOBAL __cdecl(const char* path);

}  // namespace ovix::peltrix
