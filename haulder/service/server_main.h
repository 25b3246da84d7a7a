#pragma once

#include <windows.h>

namespace ovix::haulder {

// The whole life of the process: registration when a switch asks for it, else the server until
// it is no longer used. Answers the exit code.
int RunServer(HINSTANCE instance);

}  // namespace ovix::haulder
