#pragma once

#include <windows.h>

#include <string>

namespace ovix::tessarn {

struct ProgramInfo {
  std::wstring product;
  std::wstring version;
  std::wstring path;
  std::wstring command_line;
};

// The note's text: what crashed, where, and how it was started. UTF-8.
std::string CrashNoteText(const ProgramInfo& program, DWORD code, const void* address,
                          const SYSTEMTIME& time);

// Beside the program, whose folder the path names.
std::wstring CrashNotePath(const std::wstring& program_path);

}  // namespace ovix::tessarn
