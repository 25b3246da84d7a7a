#pragma once

#include <windows.h>

// Tessarn.dll, the crash reporter. Once initialised, a crash of the process leaves a note in the
// program's folder, "CrashNote.txt", before the system's own handling goes on.
extern "C" {

// Every text is copied. False when the reporter could not be set up.
BOOL WINAPI InitBugReport(const wchar_t* product, const wchar_t* version, const wchar_t* path,
                          const wchar_t* command_line);

// The same for a program that may leave the path and the command line empty, which then stand for
// this process's own. The last two texts are reserved: they are not read.
BOOL WINAPI InitBugReportEx(const wchar_t* product, const wchar_t* version, const wchar_t* path,
                            const wchar_t* command_line, const wchar_t* reserved1,
                            const wchar_t* reserved2);

// 0 writes the note without a word to the user; any other mode also tells the user where it is.
void WINAPI SetBugShowMode(int mode);
}
