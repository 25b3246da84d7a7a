#pragma once

// Bitmaps of the video catalogue's panel.
#define IDB_DEFAULT_POSTER 249

// Bitmaps of the music panel and its radio list.
#define IDB_ROW_PLAY 201
#define IDB_ROW_ADD 217
#define IDB_CHART_TAB 222
#define IDB_ROW_MTV 227
#define IDR_SEARCHING_GIF 233
#define IDB_SEARCH_BAND 240
#define IDB_PAGE_LINK 244
#define IDB_ADD_PAGE_BUTTON 245
