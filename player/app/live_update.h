#pragma once

#include <string>

#include "common/com/ptr.h"
#include "common/interfaces/fennick.h"

// The live-update control Fennick, as the player starts it.
namespace ovix::player {

// From its library in the Taldrop folder of `folder` and without the registry. The library stays
// loaded for the life of the process.
com::Ptr<IFennick> CreateFennick(const std::wstring& folder);

// Tells the control who the program is, by the path that `GetModuleFileName` gave. The control's
// own answer is not looked at: only an empty path, where that call failed, fails it.
bool InitFennick(IFennick& fennick, const std::wstring& program);

}  // namespace ovix::player
