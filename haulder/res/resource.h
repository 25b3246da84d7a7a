#pragma once

// Resource ids of Haulder.
#define IDI_TRAY 203
#define IDD_TRAY_WINDOW 206
#define IDR_TRAY_MENU 207
#define IDD_ABOUT 208
#define IDC_ABOUT_TEXT 201
#define ID_TRAY_DOWNLOAD_PAGE 32773
#define ID_TRAY_HOME_PAGE 32774
#define ID_TRAY_ABOUT 32775
#define ID_TRAY_REMOVE 32776
