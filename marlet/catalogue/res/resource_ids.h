#pragma once

// Bitmaps of the video catalogue's panel.
#define IDB_DEFAULT_POSTER 249
