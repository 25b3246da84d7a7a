#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "common/base/settings_store.h"
#include "player/app/recent_urls.h"

// The player's modal dialogs.
namespace ovix::player {

// The skip step that the options keep, from what was typed: 1 to 60 seconds.
int ClampSkipStep(std::wstring_view typed);

// The options: interface mode, panel side, always on top and the skip step. They are read from
// and written to the settings in memory; whoever opened the dialog applies them.
class OptionsDialog {
 public:
  explicit OptionsDialog(base::SettingsFile& settings) : settings_(settings) {}

  // True when the dialog ended with OK; the settings are then written.
  bool ShowOptionsDialog(HWND owner);

 private:
  static void DrawOptionsListItem(const DRAWITEMSTRUCT& item);
  static INT_PTR CALLBACK OptionsDialogProc(HWND dialog, UINT message, WPARAM wparam,
                                            LPARAM lparam);
  static INT_PTR CALLBACK GeneralPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
  static INT_PTR CALLBACK AdvancedPageProc(HWND, UINT, WPARAM, LPARAM) { return 0; }
  void InitOptionsDialog(HWND dialog);
  void LoadOptionsPage();
  void SaveOptionsPage();
  void ShowPage(const std::wstring& name);

  base::SettingsFile& settings_;
  HWND dialog_ = nullptr;
  HWND list_ = nullptr;
  HWND general_ = nullptr;
  HWND advanced_ = nullptr;
};

void ShowAboutDialog(HWND owner, std::wstring_view product);

// The address chosen, in the ANSI code page; nothing on Cancel. OK remembers it among `recent`.
std::optional<std::string> ShowOpenUrlDialog(HWND owner, RecentUrls& recent);

// Closes itself with IDOK after a five-second countdown; 0 when a button closed it.
INT_PTR ShowCountdownMessage(HWND owner, std::wstring_view product, std::wstring_view text);

}  // namespace ovix::player
