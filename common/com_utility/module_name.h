#pragma once

#include <windows.h>

#include <string>

namespace ovix::com_utility {

// The file name of the module that holds the code of the object's first virtual function, or
// empty when the object, its table or that entry is not readable code.
std::string GetObjectModuleName(const void* object);

// One of this subsystem's fixed GUID texts, in braces.
GUID GuidFromString(const char* text);

}  // namespace ovix::com_utility
