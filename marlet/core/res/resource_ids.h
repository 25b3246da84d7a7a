#pragma once

// Bitmaps of Marlet's widgets and panels.
#define IDB_MODE_BUTTON 204
#define IDB_TAB 213
#define IDB_TAB_STRIP 241
#define IDB_BAND 242
#define IDB_SPLIT_BUTTON 248
#define IDB_CHECK_BOX 257
