#pragma once

#include <windows.h>

#include "common/interfaces/marlet_exports.h"

// The channel-list window that the player embeds.
namespace ovix::marlet {

// Null when it cannot be made.
HWND ChannelListCreate(HWND parent);
// The window, or null while there is none.
HWND ChannelListWindow();
// The result of SetWindowPos; 0 without a window.
int ChannelListSetPosition(int x, int y, int cx, int cy);
// The user pointer once stored; null without a window.
void* ChannelListSetCallback(ChannelListCallback callback, void* user);

}  // namespace ovix::marlet
