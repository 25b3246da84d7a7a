#pragma once

#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "common/base/module.h"
#include "common/base/settings_store.h"
#include "tests/support/pixels.h"
#include "tests/support/process.h"
#include "tests/support/wait.h"

// Ovix.exe as a user starts it, seen from outside: its windows and what its video window shows.
namespace ovix::player::test {

using ovix::test::Capture;
using ovix::test::PumpFor;
using ovix::test::WaitUntil;

constexpr wchar_t kMainClass[] = L"OvixWindowClass";
constexpr wchar_t kVideoClass[] = L"MorvaneMediaPlayer_VideoWindowClass";

inline std::wstring Quoted(const std::wstring& text) {
  return L"\"" + text + L"\"";
}

// The player, started as a user starts it, with its main window found.
class Player {
 public:
  explicit Player(const std::wstring& arguments,
                  const std::wstring& folder = ovix::base::ProgramFolder())
      : process_(folder + L"Ovix.exe", arguments) {
    found_ = WaitUntil([&] {
      main_ = FindWindowW(kMainClass, L"Morvane Lumo");
      return main_ && IsWindowVisible(main_);
    });
    if (found_) video_ = FindWindowExW(main_, nullptr, kVideoClass, nullptr);
  }

  bool found() const { return found_ && video_; }
  HWND main() const { return main_; }
  const ovix::test::Process& process() const { return process_; }

  // The share of the video window's pixels near `colour`, from 0 to 1.
  double ShareOf(COLORREF colour) const {
    const ovix::test::Pixels pixels = Capture(video_);
    int matching = 0;
    int all = 0;
    for (int y = 0; y < pixels.height(); y += 4) {
      for (int x = 0; x < pixels.width(); x += 4) {
        const COLORREF pixel = pixels.At(x, y);
        ++all;
        if (std::abs(GetRValue(pixel) - GetRValue(colour)) < 40 &&
            std::abs(GetGValue(pixel) - GetGValue(colour)) < 40 &&
            std::abs(GetBValue(pixel) - GetBValue(colour)) < 40)
          ++matching;
      }
    }
    return all ? double(matching) / all : 0;
  }

  // Whether the picture changes within a second.
  bool PictureMoves() const {
    const ovix::test::Pixels before = Capture(video_);
    PumpFor(std::chrono::milliseconds(1000));
    return !(Capture(video_) == before);
  }

 private:
  ovix::test::Process process_;
  bool found_ = false;
  HWND main_ = nullptr;
  HWND video_ = nullptr;
};

inline bool Shows(const Player& player, COLORREF colour,
                  std::chrono::milliseconds deadline = ovix::test::kDeadline) {
  return WaitUntil([&] { return player.ShareOf(colour) > 0.5; }, deadline);
}

// The player's dialog of that title, once it shows; null when it does not.
inline HWND WaitForDialog(const wchar_t* title) {
  HWND dialog = nullptr;
  const bool shown = WaitUntil([&] {
    dialog = FindWindowW(L"#32770", title);
    return dialog && IsWindowVisible(dialog);
  });
  return shown ? dialog : nullptr;
}

// Closes the player as its close button does, and reads the Ovix.cfg it saved on the way out;
// nothing when it did not end with 0 or left no file.
inline std::optional<ovix::base::SettingsFile> SettingsSavedAtClose(const Player& player) {
  PostMessageW(player.main(), WM_CLOSE, 0, 0);
  ovix::base::SettingsFile settings;
  if (player.process().WaitForExit() != 0 ||
      !settings.Load(ovix::base::ProgramFolder() + L"Ovix.cfg"))
    return std::nullopt;
  return settings;
}

// Well within the time that playing on by itself would take to change the picture.
constexpr std::chrono::seconds kPrompt{10};

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

}  // namespace ovix::player::test
