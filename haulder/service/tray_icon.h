#pragma once

#include <cstdint>

// The notification-area icon with its menu and about box. It is shown while a client asks for it,
// and keeps the process meanwhile. All on the main thread.
namespace ovix::haulder {

// A client's request through the configuration key: 1 shows the icon and counts the request, 0
// withdraws one; the icon goes with the last.
bool RequestTrayIcon(int64_t value);
int TrayRequestCount();

bool ShowTrayIcon(bool show);
void DestroyTrayWindow();

// While the icon's menu is open the heartbeat pauses.
bool TrayMenuOpen();

}  // namespace ovix::haulder
