#pragma once

#include <windows.h>

#include <string>

namespace ovix::sondrel {

// Writes the inflated contents of a gzip or zlib file to `target`. A Win32 error code, 0 on
// success; on failure no target is left and a file of that name stays as it was.
DWORD InflateFile(const std::wstring& source, const std::wstring& target);

}  // namespace ovix::sondrel
