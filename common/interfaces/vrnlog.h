#pragma once

// VrnLog.dll, the log library: named log instances that append lines to the file that a settings
// file names. Clients load it by path and bind these functions by name. Every function may be
// called from any thread.
//
// The settings file is an ini file:
//   [VrnLog]
//   File=ovix.log     the log file, relative to the settings file's folder unless absolute
// Lines are UTF-8, one a line:
//   2026-01-31 13:45:12.345 [thread id] level module file(line) text

#include <windows.h>

extern "C" {

// Opaque; owned by the library, valid until the process ends.
typedef struct IVrnLog IVrnLog;
typedef struct IVrnLogFactory IVrnLogFactory;

// The instance of that name, made on first use; the empty name is the default instance. FALSE and
// a null instance on failure.
BOOL WINAPI VrnL_GetVrnLog(const wchar_t* name, IVrnLog** instance);

// Reads the settings file and opens its log file for appending. 0 on success; negative when the
// file is missing, names no log file or the log file cannot be opened. Until a file is accepted,
// lines are dropped.
int WINAPI VrnL_LoadIniFile(IVrnLog* instance, const wchar_t* settings_path);

// Appends one line; `text` is data, not a format. Line ends inside it are written as blanks.
// Negative when the line could not be written.
int WINAPI VrnL_Log(IVrnLog* instance, int level, const wchar_t* module, const wchar_t* file,
                    int line, const wchar_t* text);

// Whether a settings file has been accepted.
BOOL WINAPI VrnL_GetIsLoadIniOk(IVrnLog* instance);

// The library keeps no factory object: always null.
IVrnLogFactory* WINAPI VrnL_GetVrnLogFactroy();

}  // extern "C"
