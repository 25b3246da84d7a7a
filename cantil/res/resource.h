#pragma once

// Resource ids of Cantil.
#define IDB_NO_LYRIC 203
#define IDC_DRAG_LYRIC 205
