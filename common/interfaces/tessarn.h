#pragma once

#include <windows.h>

// Tessarn.dll, the crash reporter. Once initialised, a crash of the process leaves a note in the
// program's folder, "CrashNote.txt", before the system's own handling goes on.
extern "C" {

// Every text is copied. False when the reporter could not be set up.
BOOL WINAPI InitBugReport(const wchar_t* product, const wchar_t* version, const wchar_t* path,
                          const wchar_t* command_line);

// 0 writes the note without a word to the user; any other mode also tells the user where it is.
void WINAPI SetBugShowMode(int mode);
}
